#include "prepare/seating.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace prepare {

namespace {

constexpr int kRefusalsEndingTheDraw = 50;
constexpr int kNoNeighbour = -1;

// Halves go to the even number, as the host's rounding of a draw does.
std::int64_t round_half_even(double v) {
  const double down = std::floor(v);
  const double rest = v - down;
  auto whole = static_cast<std::int64_t>(down);
  if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

// Classes as small numbers, so that comparing neighbours is cheap.
std::vector<int> class_ids(const std::vector<std::string>& classes) {
  std::unordered_map<std::string, int> ids;
  std::vector<int> out;
  out.reserve(classes.size());
  for (const auto& c : classes)
    out.push_back(ids.emplace(c, static_cast<int>(ids.size())).first->second);
  return out;
}

std::int64_t pairs_in(const std::vector<int>& id, const std::vector<std::size_t>& order) {
  std::int64_t pairs = 0;
  for (std::size_t k = 1; k < order.size(); ++k) pairs += id[order[k - 1]] == id[order[k]];
  return pairs;
}

// Where an examinee of class `c` goes in `seated`: the first place whose neighbours are
// both of other classes; else, since every place then adds one pair, the first place
// that makes the shortest run of his class, so that the pairs the classes force are
// spread over the rooms instead of piling up in one block.
std::optional<std::size_t> free_place(const std::vector<int>& id,
                                      const std::vector<std::size_t>& seated, int c) {
  for (std::size_t k = 0; k <= seated.size(); ++k) {
    const int left = k > 0 ? id[seated[k - 1]] : kNoNeighbour;
    const int right = k < seated.size() ? id[seated[k]] : kNoNeighbour;
    if (left != c && right != c) return k;
  }
  return std::nullopt;
}

std::size_t place_for(const std::vector<int>& id, const std::vector<std::size_t>& seated, int c) {
  if (const std::optional<std::size_t> k = free_place(id, seated, c)) return *k;
  const std::size_t n = seated.size();
  // run_before[k]: examinees of class c directly before place k; after, likewise.
  std::vector<std::size_t> run_before(n + 1, 0), run_after(n + 1, 0);
  for (std::size_t k = 1; k <= n; ++k)
    run_before[k] = id[seated[k - 1]] == c ? run_before[k - 1] + 1 : 0;
  for (std::size_t k = n; k-- > 0;) run_after[k] = id[seated[k]] == c ? run_after[k + 1] + 1 : 0;
  std::size_t best = 0;
  for (std::size_t k = 1; k <= n; ++k)
    if (run_before[k] + run_after[k] < run_before[best] + run_after[best]) best = k;
  return best;
}

// Moves examinees into same-class pairs until no more pairs remain than `fewest`.
// While an order holds more, every class with a pair has an examinee of another class
// whose move into that pair lowers the count, so each round gains at least one.
void break_pairs(const std::vector<int>& id, std::vector<std::size_t>& order, std::int64_t pairs,
                 std::int64_t fewest) {
  const std::size_t n = order.size();
  auto cls = [&](std::size_t k) { return id[order[k]]; };
  while (pairs > fewest) {
    std::size_t i = 0;
    while (i + 1 < n && cls(i) != cls(i + 1)) ++i;
    if (i + 1 >= n) return;
    const int c = cls(i);
    std::size_t best = n;
    int best_gain = 0;
    for (std::size_t p = 0; p < n; ++p) {
      const int d = cls(p);
      if (d == c) continue;
      const int left = p > 0 ? cls(p - 1) : kNoNeighbour;
      const int right = p + 1 < n ? cls(p + 1) : kNoNeighbour;
      // Leaving p ends his own pairs and may join two equal neighbours; entering the
      // pair ends it.
      const int gain = -1 - (left == d) - (right == d) +
                       (left != kNoNeighbour && right != kNoNeighbour && left == right);
      if (gain < best_gain) {
        best_gain = gain;
        best = p;
        if (gain == -2) break;
      }
    }
    if (best == n) return;
    const std::size_t moved = order[best];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(best));
    const std::size_t at = best < i ? i : i + 1;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), moved);
    pairs += best_gain;
  }
}

}  // namespace

std::int64_t count_same_class_pairs(const std::vector<std::string>& classes,
                                    const std::vector<std::size_t>& order) {
  return pairs_in(class_ids(classes), order);
}

std::int64_t fewest_same_class_pairs(const std::vector<std::string>& classes) {
  std::unordered_map<std::string, std::int64_t> sizes;
  std::int64_t largest = 0;
  for (const auto& c : classes) largest = std::max(largest, ++sizes[c]);
  const auto n = static_cast<std::int64_t>(classes.size());
  return std::max<std::int64_t>(0, 2 * largest - n - 1);
}

Seating seat_examinees(const std::vector<std::string>& classes,
                       const std::function<double()>& random) {
  const std::vector<int> id = class_ids(classes);
  std::vector<std::size_t> waiting(classes.size());
  for (std::size_t k = 0; k < waiting.size(); ++k) waiting[k] = k;
  std::vector<std::size_t> seated;
  seated.reserve(classes.size());

  // The draw. The waiting examinees stand in rows 2 to `remain` of the list.
  std::optional<int> prev;
  int refusals = 0;
  while (!waiting.empty()) {
    const auto remain = static_cast<double>(waiting.size() + 1);
    const std::int64_t p = round_half_even(random() * remain);
    if (p <= 1) continue;
    const auto at = static_cast<std::size_t>(p - 2);
    const int c = id[waiting[at]];
    if (prev && *prev == c) {
      if (refusals < kRefusalsEndingTheDraw) {
        ++refusals;
        continue;
      }
      break;
    }
    seated.push_back(waiting[at]);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(at));
    refusals = 0;
    prev = c;
  }

  // The examinees still waiting, in list order: first those who find a place between
  // neighbours of other classes, then, also in list order, the rest, who may find one
  // beside an examinee seated meanwhile. Seating the first ones first keeps a class that
  // happens to stand first in the list from filling the order before the others.
  std::vector<std::size_t> rest;
  for (std::size_t w : waiting) {
    const std::optional<std::size_t> k = free_place(id, seated, id[w]);
    if (k)
      seated.insert(seated.begin() + static_cast<std::ptrdiff_t>(*k), w);
    else
      rest.push_back(w);
  }
  for (std::size_t w : rest) {
    const std::size_t k = place_for(id, seated, id[w]);
    seated.insert(seated.begin() + static_cast<std::ptrdiff_t>(k), w);
  }

  Seating out;
  out.same_class_pairs = pairs_in(id, seated);
  break_pairs(id, seated, out.same_class_pairs, fewest_same_class_pairs(classes));
  out.same_class_pairs = pairs_in(id, seated);
  out.order = std::move(seated);
  return out;
}

}  // namespace prepare
