#include "tracking/track_changes.hpp"

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace tracking {

namespace {

constexpr std::int32_t kClassCol = 2, kNameCol = 3, kFirstValueCol = 4;
// Scores and averages carry a decimal or two; the difference of two of them is taken
// to ten decimals so that 95.3 - 97.2 reads -1.9, not -1.9000000000000057.
constexpr double kChangeScale = 1e10;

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
  // Snapshot rows by class, then within a class by name: class and name are compared
  // each for itself, never run together. A class's names are indexed when its first
  // student comes, so matching works on one class at a time and stays in the cache.
  std::unordered_map<std::string, std::vector<std::int32_t>> rows_of_class;
  for (std::int32_t q = 0; q < snapshot.rows && snapshot.cols >= kNameCol; ++q)
    if (!snapshot.at(q, kNameCol - 1).is_empty_cell())
      rows_of_class[snapshot.at(q, kClassCol - 1).as_text()].push_back(q);
  // Per name the first snapshot row not yet taken; per snapshot row the next one of
  // the same class and name.
  using FirstFree = std::unordered_map<std::string, std::int32_t>;
  std::unordered_map<std::string, FirstFree> names_of_class;
  std::vector<std::int32_t> next_same(static_cast<std::size_t>(snapshot.rows), -1);
  auto index_class = [&](const std::string& cls) -> FirstFree& {
    auto [it, fresh] = names_of_class.try_emplace(cls);
    if (!fresh) return it->second;
    const auto rows = rows_of_class.find(cls);
    if (rows == rows_of_class.end()) return it->second;
    it->second.reserve(rows->second.size());
    for (auto q = rows->second.rbegin(); q != rows->second.rend(); ++q) {
      auto [name, first] = it->second.try_emplace(snapshot.at(*q, kNameCol - 1).as_text(), *q);
      if (!first) next_same[*q] = std::exchange(name->second, *q);
    }
    return it->second;
  };

  const auto values = static_cast<std::int32_t>(columns.size());
  const std::int32_t rank = values - 1;
  std::int32_t matched = 0;
  std::string current_class;
  FirstFree* names = nullptr;
  for (std::int32_t r = 0; r < table.rows; ++r) {
    std::string cls = table.at(r, kClassCol - 1).as_text();
    if (names == nullptr || cls != current_class) {
      names = &index_class(cls);
      current_class = std::move(cls);
    }
    auto it = names->find(table.at(r, kNameCol - 1).as_text());
    if (it == names->end() || it->second < 0) continue;
    const std::int32_t q = it->second;
    it->second = next_same[q];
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
