#include "engine/merge_index.hpp"

#include <algorithm>

namespace engine {

namespace {

constexpr int kBaseShift = 4;  // level 0 blocks: 16 rows or columns

std::uint64_t block_key(std::int32_t rb, std::int32_t cb) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(rb)) << 32) |
         static_cast<std::uint32_t>(cb);
}

}  // namespace

int MergeIndex::level_for(std::int32_t extent) {
  int level = 0;
  while ((std::int64_t{16} << level) < extent) ++level;
  return level;
}

template <typename F>
void MergeIndex::for_each_block(const Rect& r, int lr, int lc, F&& f) const {
  const int rs = kBaseShift + lr, cs = kBaseShift + lc;
  for (std::int32_t rb = (r.top - 1) >> rs; rb <= (r.bottom - 1) >> rs; ++rb)
    for (std::int32_t cb = (r.left - 1) >> cs; cb <= (r.right - 1) >> cs; ++cb)
      f(block_key(rb, cb));
}

void MergeIndex::file(std::uint32_t at, const Rect& r, bool add) {
  const int lr = level_for(r.bottom - r.top + 1), lc = level_for(r.right - r.left + 1);
  Level& level = levels_[static_cast<std::size_t>(lr * kColLevels + lc)];
  for_each_block(r, lr, lc, [&](std::uint64_t key) {
    if (add) {
      level[key].push_back(at);
      return;
    }
    auto it = level.find(key);
    if (it == level.end()) return;
    std::erase(it->second, at);
    if (it->second.empty()) level.erase(it);
  });
}

void MergeIndex::refile(const Rect& r, std::uint32_t from, std::uint32_t to) {
  const int lr = level_for(r.bottom - r.top + 1), lc = level_for(r.right - r.left + 1);
  Level& level = levels_[static_cast<std::size_t>(lr * kColLevels + lc)];
  for_each_block(r, lr, lc, [&](std::uint64_t key) {
    auto it = level.find(key);
    if (it == level.end()) return;
    std::replace(it->second.begin(), it->second.end(), from, to);
  });
}

std::vector<std::uint32_t> MergeIndex::meeting(const Rect& r) const {
  std::vector<std::uint32_t> hits;
  for (int lr = 0; lr < kRowLevels; ++lr) {
    for (int lc = 0; lc < kColLevels; ++lc) {
      const Level& level = levels_[static_cast<std::size_t>(lr * kColLevels + lc)];
      if (level.empty()) continue;
      // A wide query walks the level's buckets rather than its empty blocks.
      const int rs = kBaseShift + lr, cs = kBaseShift + lc;
      std::int64_t rows = (((r.bottom - 1) >> rs) - ((r.top - 1) >> rs) + 1);
      std::int64_t cols = (((r.right - 1) >> cs) - ((r.left - 1) >> cs) + 1);
      auto take = [&](const Bucket& b) {
        for (std::uint32_t at : b)
          if (areas_[at].intersects(r)) hits.push_back(at);
      };
      if (static_cast<std::uint64_t>(rows * cols) > level.size()) {
        for (const auto& [key, bucket] : level) take(bucket);
      } else {
        for_each_block(r, lr, lc, [&](std::uint64_t key) {
          auto it = level.find(key);
          if (it != level.end()) take(it->second);
        });
      }
    }
  }
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  return hits;
}

void MergeIndex::assign(std::vector<Rect> areas) {
  areas_.clear();
  for (Level& l : levels_) l.clear();
  areas_.reserve(areas.size());
  for (const Rect& r : areas) add(r);
}

void MergeIndex::add(const Rect& r) {
  auto at = static_cast<std::uint32_t>(areas_.size());
  areas_.push_back(r);
  file(at, r, true);
}

std::size_t MergeIndex::remove_meeting(const Rect& r) {
  std::vector<std::uint32_t> hits = meeting(r);
  // From the back, so that the area moved into a gap is never one still to remove.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    std::uint32_t at = *it;
    file(at, areas_[at], false);
    auto last = static_cast<std::uint32_t>(areas_.size() - 1);
    if (at != last) {
      refile(areas_[last], last, at);
      areas_[at] = areas_[last];
    }
    areas_.pop_back();
  }
  return hits.size();
}

bool MergeIndex::covers(std::int32_t row, std::int32_t col) const {
  if (areas_.empty()) return false;
  for (std::uint32_t at : meeting(Rect{row, col, row, col}))
    if (areas_[at].size() > 1) return true;
  return false;
}

}  // namespace engine
