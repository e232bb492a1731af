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

// A reference to cells, of this workbook or another.
bool is_cell_ref(const Node& n) {
  return n.kind == NodeKind::Ref || n.kind == NodeKind::ExtRef;
}

// Another workbook's cells stay where they are: only the formula's own cell moved.
bool keep_external(RefSpec& r, CellPos old_o, CellPos new_o) {
  return store(r, absolute(r, old_o), new_o);
}

void make_ref_error(Node& n) {
  n.kind = NodeKind::Error;
  n.error = ErrorCode::Ref;
  n.ref = RefSpec{};
}

// Applies the edit to one reference; false when it must become #REF!.
bool displace_ref(RefSpec& r, SheetId target, CellPos old_o, CellPos new_o, const Edit& e) {
  Abs a = absolute(r, old_o);
  if (r.sheet2 != kNoSheet) {
    // A reference across sheets stands for the same cells on each of them: rows and
    // columns edited on one sheet leave it alone; losing an end sheet breaks it.
    if (e.kind == Edit::Kind::DeleteSheet && (e.sheet == r.sheet || e.sheet == r.sheet2))
      return false;
    return store(r, a, new_o);
  }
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

// Rewrites each reference through `change` (false: it becomes #REF!). The formula is
// copied only when a reference really changes, so an edit that leaves a formula alone
// costs one walk over its nodes and no allocation.
template <class Change>
FormulaPtr rewrite_refs(const Formula& f, Change change) {
  std::shared_ptr<Formula> out;
  for (std::size_t i = 0; i < f.nodes.size(); ++i) {
    const Node& n = f.nodes[i];
    if (!is_cell_ref(n)) continue;
    RefSpec r = n.ref;
    bool ok = change(r);
    if (ok && r == n.ref) continue;
    if (!out) out = std::make_shared<Formula>(f);
    if (ok) {
      out->nodes[i].ref = r;
    } else {
      make_ref_error(out->nodes[i]);
    }
  }
  return out;
}

// One span of rows after a row batch, or nullopt when all of it is deleted.
std::optional<Span> displace_rows(Span s, const RowBatch& b) {
  if (b.insert()) {
    s.lo += b.shift_at(s.lo);
    s.hi += b.shift_at(s.hi);
    if (s.lo > kMaxRows) return std::nullopt;
    s.hi = std::min(s.hi, kMaxRows);
    return s;
  }
  std::int32_t lo = b.first_kept_from(s.lo), hi = b.last_kept_to(s.hi);
  if (lo == 0 || hi == 0 || lo > hi) return std::nullopt;
  return Span{lo - b.shift_at(lo), hi - b.shift_at(hi)};
}

}  // namespace

FormulaPtr adjust(const Formula& f, SheetId formula_sheet, CellPos old_origin, CellPos new_origin,
                  const Edit& edit) {
  return rewrite_refs(f, [&](RefSpec& r) {
    if (r.book) return keep_external(r, old_origin, new_origin);
    SheetId target = r.sheet == kNoSheet ? formula_sheet : r.sheet;
    return displace_ref(r, target, old_origin, new_origin, edit);
  });
}

RowBatch::RowBatch(SheetId sheet, bool insert,
                   std::vector<std::pair<std::int32_t, std::int32_t>> places)
    : sheet_(sheet), insert_(insert) {
  std::sort(places.begin(), places.end());
  for (const auto& [first, count] : places) {
    if (count <= 0) continue;
    // Deleted runs that overlap or touch are one run.
    if (!insert_ && !places_.empty() && first <= places_.back().first + places_.back().second) {
      auto& last = places_.back();
      last.second = std::max(last.second, first + count - last.first);
      continue;
    }
    places_.emplace_back(first, count);
  }
  std::int32_t acc = 0;
  for (const auto& p : places_) prefix_.push_back(acc += p.second);
}

std::size_t RowBatch::places_upto(std::int32_t r) const {
  auto it = std::upper_bound(places_.begin(), places_.end(), r,
                             [](std::int32_t row, const auto& p) { return row < p.first; });
  return static_cast<std::size_t>(it - places_.begin());
}

std::int32_t RowBatch::shift_at(std::int32_t r) const {
  std::size_t k = places_upto(r);
  if (k == 0) return 0;
  if (insert_) return prefix_[k - 1];
  const auto& [first, count] = places_[k - 1];
  return prefix_[k - 1] - count + std::min(count, r - first);
}

bool RowBatch::deleted(std::int32_t r) const {
  if (insert_) return false;
  std::size_t k = places_upto(r);
  return k > 0 && r < places_[k - 1].first + places_[k - 1].second;
}

std::optional<std::int32_t> RowBatch::map_row(std::int32_t r) const {
  if (insert_) return r + shift_at(r);
  if (deleted(r)) return std::nullopt;
  return r - shift_at(r);
}

std::int32_t RowBatch::first_kept_from(std::int32_t r) const {
  if (!deleted(r)) return r;
  const auto& [first, count] = places_[places_upto(r) - 1];
  return first + count > kMaxRows ? 0 : first + count;
}

std::int32_t RowBatch::last_kept_to(std::int32_t r) const {
  if (!deleted(r)) return r;
  return places_[places_upto(r) - 1].first - 1;
}

FormulaPtr adjust(const Formula& f, SheetId formula_sheet, CellPos old_origin, CellPos new_origin,
                  const RowBatch& batch) {
  return rewrite_refs(f, [&](RefSpec& r) {
    if (r.book) return keep_external(r, old_origin, new_origin);
    SheetId target = r.sheet == kNoSheet ? formula_sheet : r.sheet;
    Abs a = absolute(r, old_origin);
    // Whole columns do not move with rows, nor a span of sheets with one sheet's rows.
    if (target == batch.sheet() && r.kind != RefKind::Cols && r.sheet2 == kNoSheet) {
      auto moved = displace_rows(Span{a.r1, a.r2}, batch);
      if (!moved) return false;
      a.r1 = moved->lo;
      a.r2 = moved->hi;
    }
    return store(r, a, new_origin);
  });
}

bool names_sheet(const Formula& f, SheetId sheet) {
  for (const Node& n : f.nodes)
    if (n.kind == NodeKind::Ref && (n.ref.sheet == sheet || n.ref.sheet2 == sheet)) return true;
  return false;
}

void for_each_named_sheet(const Formula& f, const std::function<void(SheetId)>& visit) {
  for (const Node& n : f.nodes) {
    if (n.kind != NodeKind::Ref) continue;
    if (n.ref.sheet != kNoSheet) visit(n.ref.sheet);
    if (n.ref.sheet2 != kNoSheet) visit(n.ref.sheet2);
  }
}

FormulaPtr moved(const FormulaPtr& f, CellPos from, CellPos to) {
  (void)from;
  bool leaves = false;
  for (const Node& n : f->nodes) {
    if (is_cell_ref(n) && !ref_rect(n.ref, to)) leaves = true;
  }
  if (!leaves) return f;
  auto out = std::make_shared<Formula>(*f);
  for (Node& n : out->nodes) {
    if (is_cell_ref(n) && !ref_rect(n.ref, to)) make_ref_error(n);
  }
  return out;
}

FormulaPtr sorted(const FormulaPtr& f, CellPos from, CellPos to) {
  // Most formulas name only this workbook's cells, all still on the sheet from their new
  // cell: they move as they are.
  const bool rewrite = std::any_of(f->nodes.begin(), f->nodes.end(), [&](const Node& n) {
    return is_cell_ref(n) && (n.ref.book || !ref_rect(n.ref, to));
  });
  if (!rewrite) return f;
  auto pinned =
      rewrite_refs(*f, [&](RefSpec& r) { return r.book ? keep_external(r, from, to) : true; });
  return moved(pinned ? pinned : f, from, to);
}

FormulaPtr retarget_sheet(const Formula& f, SheetId from, SheetId to) {
  // A span of sheets keeps its ends.
  auto names_from = [from](const Node& n) {
    return n.kind == NodeKind::Ref && n.ref.sheet == from && n.ref.sheet2 == kNoSheet;
  };
  if (std::none_of(f.nodes.begin(), f.nodes.end(), names_from)) return nullptr;
  auto out = std::make_shared<Formula>(f);
  for (Node& n : out->nodes)
    if (names_from(n)) n.ref.sheet = to;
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

FormulaPtr array_part(const Formula& anchor, ArrayShape shape) {
  auto out = std::make_shared<Formula>(anchor);
  out->array = shape;
  for (Node& n : out->nodes) {
    if (!is_cell_ref(n)) continue;
    for (Coord* c : {&n.ref.row1, &n.ref.row2})
      if (!c->abs) c->v -= shape.row;
    for (Coord* c : {&n.ref.col1, &n.ref.col2})
      if (!c->abs) c->v -= shape.col;
  }
  return out;
}

const ArrayShape& array_shape(const Formula& f) {
  return f.array;
}

bool is_uncomputed(const Formula& f) {
  return f.uncomputed;
}

FormulaPtr verbatim(std::string text) {
  auto f = std::make_shared<Formula>();
  Node n;
  n.kind = NodeKind::Verbatim;
  n.text = std::move(text);
  f->nodes.push_back(std::move(n));
  f->uncomputed = true;
  return f;
}

bool is_verbatim(const Formula& f) {
  return f.nodes.size() == 1 && f.nodes.front().kind == NodeKind::Verbatim;
}

bool uses_names(const Formula& f) {
  return f.has_names;
}

bool names_undefined(const Formula& f, SheetId sheet, EvalContext& ctx) {
  if (!f.has_names) return false;
  for (const Node& n : f.nodes) {
    if (n.kind == NodeKind::Name && ctx.defined_name(n.text, sheet).empty() &&
        !ctx.table(n.text, sheet, {}))
      return true;
  }
  return false;
}

void for_each_unknown_function(const Formula& f,
                               const std::function<void(const std::string&)>& visit) {
  if (!f.uncomputed) return;
  for (const Node& n : f.nodes) {
    if (n.kind != NodeKind::Call || n.fn) continue;
    // Named without the file's prefix of newer functions.
    std::string_view name = n.text;
    for (std::string_view p : {"_XLFN.", "_XLWS."})
      if (name.starts_with(p)) name.remove_prefix(p.size());
    visit(std::string(name));
  }
}

}  // namespace engine::formula
