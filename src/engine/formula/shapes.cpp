#include "engine/formula/shapes.hpp"

#include <bit>
#include <functional>
#include <string_view>

#include "engine/formula/ast.hpp"

namespace engine::formula {

namespace {

void mix_coord(std::uint64_t& h, const Coord& c) {
  mix_hash(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.v)) << 1 | (c.abs ? 1 : 0));
}

}  // namespace

std::uint64_t shape_hash(const Formula& f) {
  if (std::uint64_t known = f.hash_cache.value.load(std::memory_order_relaxed); known != 0)
    return known;
  std::uint64_t h = static_cast<std::uint64_t>(f.root);
  for (const Node& n : f.nodes) {
    mix_hash(h, static_cast<std::uint64_t>(n.kind) << 16 | static_cast<std::uint64_t>(n.op) << 8 |
                    static_cast<std::uint64_t>(n.error) << 1 | (n.boolean ? 1 : 0));
    if (n.number == n.number) mix_hash(h, std::bit_cast<std::uint64_t>(n.number + 0.0));
    mix_hash(h, std::hash<std::string_view>{}(n.text));
    if (n.kind == NodeKind::Ref || n.kind == NodeKind::ExtRef) {
      const RefSpec& r = n.ref;
      mix_hash(h, static_cast<std::uint64_t>(r.sheet) << 8 | static_cast<std::uint64_t>(r.kind));
      mix_hash(h, static_cast<std::uint64_t>(r.book));
      // Only the parts the kind uses, as equality compares them.
      if (r.kind != RefKind::Cols) mix_coord(h, r.row1);
      if (r.kind != RefKind::Rows) mix_coord(h, r.col1);
      if (r.kind == RefKind::Area || r.kind == RefKind::Rows) mix_coord(h, r.row2);
      if (r.kind == RefKind::Area || r.kind == RefKind::Cols) mix_coord(h, r.col2);
    }
    mix_hash(h, n.kids.size());
    for (std::int32_t k : n.kids) mix_hash(h, static_cast<std::uint64_t>(k));
  }
  if (h == 0) h = 1;  // 0 marks a hash not yet computed
  f.hash_cache.value.store(h, std::memory_order_relaxed);
  return h;
}

FormulaPtr ShapeTable::share(FormulaPtr f) {
  if (!f) return f;
  const std::size_t h = static_cast<std::size_t>(shape_hash(*f));
  cells_.fetch_add(1, std::memory_order_relaxed);
  // The shard from the hash's high bits: the map within it buckets by the low ones.
  Shard& shard = shards_[(h >> 58) % kShards];
  std::lock_guard lock(shard.mutex);
  auto [first, last] = shard.by_hash.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (*it->second == *f && it->second->is_volatile == f->is_volatile) return it->second;
  nodes_.fetch_add(f->nodes.size(), std::memory_order_relaxed);
  shard.by_hash.emplace(h, f);
  return f;
}

}  // namespace engine::formula
