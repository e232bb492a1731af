#pragma once
// Work shared by many formulas while no cell changes, keyed by what it was
// computed from (kind of work, sheet, rectangle).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "engine/formula/formula.hpp"

namespace engine::formula {

enum class CacheKind : int { Values, SortedNumbers, ExactIndex, Numbers, SortedRangeNumbers };

struct EvalCache::Impl {
  using Key = std::tuple<int, SheetId, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
  std::mutex mutex;
  std::map<Key, std::shared_ptr<const void>> entries;
};

template <class T>
std::shared_ptr<const T> cached(EvalCache& cache, CacheKind kind, SheetId sheet, const Rect& r,
                                const std::function<std::shared_ptr<const T>()>& build) {
  EvalCache::Impl::Key key{static_cast<int>(kind), sheet, r.top, r.left, r.bottom, r.right};
  {
    std::lock_guard lock(cache.impl->mutex);
    auto it = cache.impl->entries.find(key);
    if (it != cache.impl->entries.end()) return std::static_pointer_cast<const T>(it->second);
  }
  // Built outside the lock: building may evaluate other cells.
  auto value = build();
  std::lock_guard lock(cache.impl->mutex);
  cache.impl->entries.emplace(key, value);
  return value;
}

}  // namespace engine::formula
