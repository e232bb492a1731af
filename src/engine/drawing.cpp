#include "engine/drawing.hpp"

#include <algorithm>

#include "engine/edit_map.hpp"

namespace engine {

namespace {

using formula::Edit;

bool is_insert(const Edit& e) {
  return e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
}

// One coordinate of a corner (its line and the offset into it) under an edit along
// that coordinate. An end corner at the very start of the line where lines go in
// stays: the object ends above (left of) them.
void move_line(std::int32_t& line, std::int64_t& offset, const Edit& e, bool end_corner,
               std::int32_t max_line) {
  if (is_insert(e)) {
    if (line > e.at || (line == e.at && !(end_corner && offset == 0)))
      line = std::min(line + e.count, max_line);
    return;
  }
  const std::int32_t last = e.at + e.count - 1;
  if (line > last) {
    line -= e.count;
  } else if (line >= e.at) {
    line = e.at;  // the first line after the cut
    offset = 0;
  }
}

struct Axis {
  bool rows;
  std::int32_t& line(AnchorCorner& c) const { return rows ? c.cell.row : c.cell.col; }
  std::int64_t& offset(AnchorCorner& c) const { return rows ? c.row_offset : c.col_offset; }
  std::int32_t across(const AnchorCorner& c) const { return rows ? c.cell.col : c.cell.row; }
};

}  // namespace

void shift_anchors(std::vector<DrawingAnchor>& anchors, const Edit& e) {
  if (e.kind == Edit::Kind::DeleteSheet) return;
  const Axis axis{is_row_edit(e)};
  const std::int32_t max_line = axis.rows ? kMaxRows : kMaxCols;
  for (DrawingAnchor& a : anchors) {
    if (a.kind == AnchorKind::Absolute) continue;
    // A cell insert or delete moves only its band: the object must lie wholly in it.
    const std::int32_t first = axis.across(a.from);
    const std::int32_t last = a.kind == AnchorKind::TwoCell ? axis.across(a.to) : first;
    if (first < e.lo || last > e.hi) continue;
    const std::int32_t before = axis.line(a.from);
    move_line(axis.line(a.from), axis.offset(a.from), e, false, max_line);
    if (a.kind == AnchorKind::TwoCell) {
      move_line(axis.line(a.to), axis.offset(a.to), e, true, max_line);
    } else {
      std::int32_t& to = axis.line(a.to);
      to = std::clamp(to + axis.line(a.from) - before, 1, max_line);
    }
  }
}

void shift_chart_refs(std::vector<CarriedChart>& charts, SheetId sheet, const Edit& e) {
  for (CarriedChart& c : charts)
    for (formula::FormulaPtr& f : c.refs)
      if (f) {
        if (auto moved = formula::adjust(*f, sheet, {1, 1}, {1, 1}, e)) f = std::move(moved);
      }
}

void sort_anchors(std::vector<DrawingAnchor>& anchors, const Rect& range, bool rows,
                  const std::vector<std::int32_t>& where) {
  const Axis axis{rows};
  const std::int32_t first = rows ? range.top : range.left;
  const std::int32_t count = static_cast<std::int32_t>(where.size());
  for (DrawingAnchor& a : anchors) {
    if (a.kind == AnchorKind::Absolute) continue;
    const std::int32_t line = axis.line(a.from);
    std::int32_t end = a.kind == AnchorKind::TwoCell ? axis.line(a.to) : line;
    // An object that ends at the very start of the next line lies on one line.
    if (a.kind == AnchorKind::TwoCell && end == line + 1 && axis.offset(a.to) == 0) end = line;
    const std::int32_t across_first = axis.across(a.from);
    const std::int32_t across_last =
        a.kind == AnchorKind::TwoCell ? axis.across(a.to) : across_first;
    const std::int32_t lo = rows ? range.left : range.top, hi = rows ? range.right : range.bottom;
    if (end != line || line < first || line >= first + count || across_first < lo ||
        across_last > hi)
      continue;
    const std::int32_t moved = first + where[static_cast<std::size_t>(line - first)];
    axis.line(a.to) += moved - line;
    axis.line(a.from) = moved;
  }
}

void retarget_chart_refs(std::vector<CarriedChart>& charts, SheetId from, SheetId to) {
  for (CarriedChart& c : charts)
    for (formula::FormulaPtr& f : c.refs)
      if (f) {
        if (auto moved = formula::retarget_sheet(*f, from, to)) f = std::move(moved);
      }
}

}  // namespace engine
