#include "tracking/track_changes.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "tracking/student_key.hpp"

namespace tracking {

namespace {

constexpr std::int32_t kClassCol = 2, kNameCol = 3, kFirstValueCol = 4;
// Scores and averages carry a decimal or two; the difference of two of them is taken
// to ten decimals so that 95.3 - 97.2 reads -1.9, not -1.9000000000000057.
constexpr double kChangeScale = 1e10;

// The snapshot rows of one student, in snapshot order, and the next one not taken.
struct Rows {
  std::vector<std::int32_t> rows;
  std::size_t next = 0;
};

}  // namespace

std::vector<std::int32_t> snapshot_columns(const std::vector<host::Value>& subjects,
                                           const std::vector<host::Value>& snapshot_headings) {
  const auto width = static_cast<std::int32_t>(snapshot_headings.size());
  const std::int32_t last_subject = width - 3;  // total, average, rank follow
  std::vector<std::int32_t> out;
  std::vector<bool> taken(snapshot_headings.size() + 1, false);
  for (const host::Value& subject : subjects) {
    std::int32_t found = 0;
    for (std::int32_t c = kFirstValueCol; c <= last_subject && !found; ++c)
      if (!taken[c] && snapshot_headings[c - 1].as_text() == subject.as_text()) found = c;
    if (found) taken[found] = true;
    out.push_back(found);
  }
  for (std::int32_t k = 2; k >= 0; --k) out.push_back(width - k >= kFirstValueCol ? width - k : 0);
  return out;
}

std::int32_t fill_changes(host::Grid& table, const host::Grid& snapshot,
                          const std::vector<std::int32_t>& columns) {
  std::unordered_map<std::string, Rows> by_key;
  by_key.reserve(static_cast<std::size_t>(snapshot.rows));
  for (std::int32_t q = 0; q < snapshot.rows; ++q) {
    if (snapshot.cols < kNameCol || snapshot.at(q, kNameCol - 1).is_empty_cell()) continue;
    by_key[student_key(snapshot.at(q, kClassCol - 1), snapshot.at(q, kNameCol - 1))].rows.push_back(
        q);
  }

  const auto values = static_cast<std::int32_t>(columns.size());
  const std::int32_t rank = values - 1;
  std::int32_t matched = 0;
  for (std::int32_t r = 0; r < table.rows; ++r) {
    auto it = by_key.find(student_key(table.at(r, kClassCol - 1), table.at(r, kNameCol - 1)));
    if (it == by_key.end() || it->second.next == it->second.rows.size()) continue;
    const std::int32_t q = it->second.rows[it->second.next++];
    ++matched;
    for (std::int32_t k = 0; k < values; ++k) {
      const std::int32_t c = kFirstValueCol + 2 * k - 1;  // 0-based value column
      if (c + 1 >= table.cols || columns[k] == 0 || columns[k] > snapshot.cols) continue;
      const host::Value& now = table.at(r, c);
      const host::Value& then = snapshot.at(q, columns[k] - 1);
      if (!now.is_number() || !then.is_number()) continue;
      const double change = k == rank ? then.number() - now.number() : now.number() - then.number();
      table.at(r, c + 1) = std::round(change * kChangeScale) / kChangeScale;
    }
  }
  return matched;
}

}  // namespace tracking
