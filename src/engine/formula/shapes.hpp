#pragma once
// One parsed tree per distinct formula shape. Relative references are stored as
// offsets from the formula's own cell, so a column of filled-down formulas parses to
// equal trees; a file read keeps one of them and lets every cell share it.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "engine/formula/formula.hpp"

namespace engine::formula {

// Adds the word `v` to the hash `h`, order-sensitive, `v` spread over all bits first
// (the splitmix64 finaliser).
inline void mix_hash(std::uint64_t& h, std::uint64_t v) {
  v += 0x9e3779b97f4a7c15ULL;
  v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
  v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
  v ^= v >> 31;
  h = ((h << 5 | h >> 59) ^ v) * 0x100000001b3ULL;
}

// A hash of everything formula equality compares: equal formulas hash alike, and a
// changed formula almost surely hashes otherwise (fingerprints rely on it).
std::uint64_t shape_hash(const Formula& f);

// What one workbook's formulas may take: formula cells (about 110 bytes each once
// shapes are shared) and the parts (nodes) of its distinct shapes (about 150 bytes
// each), so a file cannot make a read exhaust memory.
struct ShapeLimits {
  std::size_t cells = 8'000'000;
  std::size_t nodes = 4'000'000;
};

// Safe to share between threads reading the sheets of one file: the shapes are kept
// in shards by hash, each under a lock of its own, so the threads of a large read
// seldom wait for one another.
class ShapeTable {
 public:
  explicit ShapeTable(ShapeLimits limits = {}) : limits_(limits) {}

  // `f`, or the equal formula met before; counts one formula cell.
  FormulaPtr share(FormulaPtr f);
  bool within_limits() const {
    return cells_.load(std::memory_order_relaxed) <= limits_.cells &&
           nodes_.load(std::memory_order_relaxed) <= limits_.nodes;
  }
  // Takes back `n` formula cells counted by share() that are read again (a read in
  // pieces given up for a whole one).
  void forget_cells(std::size_t n) {
    std::size_t had = cells_.load(std::memory_order_relaxed);
    while (!cells_.compare_exchange_weak(had, had - std::min(n, had), std::memory_order_relaxed)) {
    }
  }
  const ShapeLimits& limits() const { return limits_; }
  std::size_t distinct() const {
    std::size_t n = 0;
    for (const Shard& s : shards_) {
      std::lock_guard lock(s.mutex);
      n += s.by_hash.size();
    }
    return n;
  }

 private:
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_multimap<std::size_t, FormulaPtr> by_hash;
  };
  static constexpr std::size_t kShards = 64;
  ShapeLimits limits_;
  std::atomic<std::size_t> cells_{0}, nodes_{0};
  std::array<Shard, kShards> shards_;
};

}  // namespace engine::formula
