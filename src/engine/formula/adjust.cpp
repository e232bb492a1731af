// Keeping references right when rows, columns or sheets change: every reference
// goes through one displacement routine on absolute positions, and is then
// re-encoded relative to the formula's new cell.

#include <algorithm>

#include "engine/formula/ast.hpp"

namespace engine::formula {

namespace {

// A span [lo, hi] along the edited dimension after the edit, or nullopt when
// every cell of it was deleted.
struct Span {
  std::int32_t lo, hi;
};

std::optional<Span> displace(Span s, bool insert, std::int32_t at, std::int32_t count,
                             std::int32_t max) {
  if (insert) {
    // A span grows when the insertion is strictly inside it; at its first cell it moves.
    if (s.lo >= at) s.lo += count;
    if (s.hi >= at) s.hi += count;
    if (s.lo > max) return std::nullopt;
    s.hi = std::min(s.hi, max);
    return s;
  }
  std::int32_t d1 = at, d2 = at + count - 1;
  if (s.lo >= d1 && s.hi <= d2) return std::nullopt;
  Span out = s;
  out.lo = s.lo < d1 ? s.lo : (s.lo > d2 ? s.lo - count : d1);
  out.hi = s.hi < d1 ? s.hi : (s.hi > d2 ? s.hi - count : d1 - 1);
  return out;
}

// Absolute positions of a reference: rows [r1, r2], cols [c1, c2].
struct Abs {
  std::int32_t r1, c1, r2, c2;
};

Abs absolute(const RefSpec& r, CellPos o) {
  switch (r.kind) {
    case RefKind::Cell:
      return {r.row1.at(o.row), r.col1.at(o.col), r.row1.at(o.row), r.col1.at(o.col)};
    case RefKind::Area:
      return {r.row1.at(o.row), r.col1.at(o.col), r.row2.at(o.row), r.col2.at(o.col)};
    case RefKind::Cols:
      return {1, r.col1.at(o.col), kMaxRows, r.col2.at(o.col)};
    case RefKind::Rows:
      return {r.row1.at(o.row), 1, r.row2.at(o.row), kMaxCols};
  }
  return {};
}

Coord encode(Coord old, std::int32_t pos, std::int32_t origin) {
  return old.abs ? Coord{pos, true} : Coord{pos - origin, false};
}

// Re-encodes `a` into `r` for a formula at `o`; false when a part leaves the sheet.
bool store(RefSpec& r, const Abs& a, CellPos o) {
  switch (r.kind) {
    case RefKind::Cell:
      r.row1 = encode(r.row1, a.r1, o.row);
      r.col1 = encode(r.col1, a.c1, o.col);
      break;
    case RefKind::Area:
      r.row1 = encode(r.row1, a.r1, o.row);
      r.col1 = encode(r.col1, a.c1, o.col);
      r.row2 = encode(r.row2, a.r2, o.row);
      r.col2 = encode(r.col2, a.c2, o.col);
      break;
    case RefKind::Cols:
      r.col1 = encode(r.col1, a.c1, o.col);
      r.col2 = encode(r.col2, a.c2, o.col);
      break;
    case RefKind::Rows:
      r.row1 = encode(r.row1, a.r1, o.row);
      r.row2 = encode(r.row2, a.r2, o.row);
      break;
  }
  return valid_pos(a.r1, a.c1) && valid_pos(a.r2, a.c2);
}

void make_ref_error(Node& n) {
  n.kind = NodeKind::Error;
  n.error = ErrorCode::Ref;
  n.ref = RefSpec{};
}

// Applies the edit to one reference; false when it must become #REF!.
bool displace_ref(RefSpec& r, SheetId target, CellPos old_o, CellPos new_o, const Edit& e) {
  Abs a = absolute(r, old_o);
  if (target == e.sheet) {
    if (e.kind == Edit::Kind::DeleteSheet) return false;
    bool rows = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::DeleteRows;
    bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
    // Whole columns do not move with rows, nor whole rows with columns.
    bool affected = rows ? r.kind != RefKind::Cols : r.kind != RefKind::Rows;
    // Only references wholly inside the moving band shift.
    bool in_band = rows ? (a.c1 >= e.lo && a.c2 <= e.hi) : (a.r1 >= e.lo && a.r2 <= e.hi);
    if (affected && in_band && e.count > 0) {
      Span s = rows ? Span{a.r1, a.r2} : Span{a.c1, a.c2};
      auto moved = displace(s, insert, e.at, e.count, rows ? kMaxRows : kMaxCols);
      if (!moved) return false;
      if (rows) {
        a.r1 = moved->lo;
        a.r2 = moved->hi;
      } else {
        a.c1 = moved->lo;
        a.c2 = moved->hi;
      }
    }
  }
  return store(r, a, new_o);
}

FormulaPtr finish(std::shared_ptr<Formula> out, const Formula& f) {
  if (*out == f) return nullptr;
  return out;
}

}  // namespace

FormulaPtr adjust(const Formula& f, SheetId formula_sheet, CellPos old_origin, CellPos new_origin,
                  const Edit& edit) {
  auto out = std::make_shared<Formula>(f);
  for (Node& n : out->nodes) {
    if (n.kind != NodeKind::Ref) continue;
    SheetId target = n.ref.sheet == kNoSheet ? formula_sheet : n.ref.sheet;
    if (!displace_ref(n.ref, target, old_origin, new_origin, edit)) make_ref_error(n);
  }
  return finish(out, f);
}

FormulaPtr moved(const FormulaPtr& f, CellPos from, CellPos to) {
  (void)from;
  bool leaves = false;
  for (const Node& n : f->nodes) {
    if (n.kind == NodeKind::Ref && !ref_rect(n.ref, to)) leaves = true;
  }
  if (!leaves) return f;
  auto out = std::make_shared<Formula>(*f);
  for (Node& n : out->nodes) {
    if (n.kind == NodeKind::Ref && !ref_rect(n.ref, to)) make_ref_error(n);
  }
  return out;
}

FormulaPtr retarget_sheet(const Formula& f, SheetId from, SheetId to) {
  auto out = std::make_shared<Formula>(f);
  for (Node& n : out->nodes) {
    if (n.kind == NodeKind::Ref && n.ref.sheet == from) n.ref.sheet = to;
  }
  return out;
}

void for_each_precedent(const Formula& f, CellPos origin,
                        const std::function<void(const Precedent&)>& visit) {
  for (const Node& n : f.nodes) {
    if (n.kind != NodeKind::Ref) continue;
    if (auto r = ref_rect(n.ref, origin)) visit(Precedent{n.ref.sheet, *r});
  }
}

bool is_volatile(const Formula& f) {
  return f.is_volatile;
}

}  // namespace engine::formula
