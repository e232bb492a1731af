#include "engine/formula/shapes.hpp"

#include <bit>
#include <functional>
#include <string_view>

#include "engine/formula/ast.hpp"

namespace engine::formula {

namespace {

void mix(std::size_t& h, std::size_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void mix_coord(std::size_t& h, const Coord& c) {
  mix(h, static_cast<std::size_t>(static_cast<std::uint32_t>(c.v)) * 2 + (c.abs ? 1 : 0));
}

// Agrees with Formula's equality: equal formulas hash alike.
std::size_t shape_hash(const Formula& f) {
  std::size_t h = static_cast<std::size_t>(f.root);
  for (const Node& n : f.nodes) {
    mix(h, static_cast<std::size_t>(n.kind) << 8 | static_cast<std::size_t>(n.op));
    if (n.number == n.number) mix(h, std::bit_cast<std::uint64_t>(n.number + 0.0));
    if (!n.text.empty()) mix(h, std::hash<std::string_view>{}(n.text));
    if (n.kind == NodeKind::Ref) {
      mix(h, n.ref.sheet);
      mix(h, static_cast<std::size_t>(n.ref.kind));
      mix_coord(h, n.ref.row1);
      mix_coord(h, n.ref.col1);
    }
    for (std::int32_t k : n.kids) mix(h, static_cast<std::size_t>(k));
  }
  return h;
}

}  // namespace

FormulaPtr ShapeTable::share(FormulaPtr f) {
  if (!f) return f;
  ++cells_;
  const std::size_t h = shape_hash(*f);
  auto [first, last] = by_hash_.equal_range(h);
  for (auto it = first; it != last; ++it)
    if (*it->second == *f && it->second->is_volatile == f->is_volatile) return it->second;
  nodes_ += f->nodes.size();
  by_hash_.emplace(h, f);
  return f;
}

}  // namespace engine::formula
