#pragma once
// The merged areas of a sheet with an index, so that finding the areas a rectangle
// meets costs about the same with ten areas or a million. Areas never overlap (a
// new merge first removes those it meets), which bounds how many share a bucket.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/address.hpp"

namespace engine {

class MergeIndex {
 public:
  // In the order they were added (removals move the last area into the gap).
  const std::vector<Rect>& areas() const { return areas_; }
  // Replaces every area (structural edits recompute them all).
  void assign(std::vector<Rect> areas);
  // Adds an area that meets no other.
  void add(const Rect& r);
  // Removes every area that meets r; returns how many went.
  std::size_t remove_meeting(const Rect& r);
  // True when a merged area of more than one cell holds the cell.
  bool covers(std::int32_t row, std::int32_t col) const;

 private:
  // Areas are filed by size class per dimension (level L: blocks of 16 << L rows or
  // columns, the smallest block at least as large as the area), so each area sits in
  // at most 2 x 2 blocks of its level pair.
  static constexpr int kRowLevels = 17;  // 16 << 16 rows covers the sheet
  static constexpr int kColLevels = 11;  // 16 << 10 columns covers the sheet
  using Bucket = std::vector<std::uint32_t>;
  using Level = std::unordered_map<std::uint64_t, Bucket>;

  static int level_for(std::int32_t extent);
  template <typename F>
  void for_each_block(const Rect& r, int lr, int lc, F&& f) const;
  void file(std::uint32_t at, const Rect& r, bool add);
  void refile(const Rect& r, std::uint32_t from, std::uint32_t to);
  std::vector<std::uint32_t> meeting(const Rect& r) const;

  std::vector<Rect> areas_;
  std::array<Level, kRowLevels * kColLevels> levels_;
};

}  // namespace engine
