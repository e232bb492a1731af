// Structural edits: rows, columns and cell rectangles inserted or deleted. Formulas
// are adjusted on their parsed form before cells move: those of the edited sheet and
// those elsewhere that name it. Sets of rows go in one pass, formulas and all.
#include <algorithm>

#include "engine/application.hpp"
#include "engine/edit_map.hpp"
#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/workbook.hpp"

namespace engine {

using formula::Edit;

bool is_row_edit(const Edit& e) {
  return e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::DeleteRows;
}

std::optional<CellPos> map_position(const Edit& e, CellPos pos) {
  bool rows = is_row_edit(e);
  std::int32_t along = rows ? pos.row : pos.col;
  std::int32_t across = rows ? pos.col : pos.row;
  if (e.kind == Edit::Kind::DeleteSheet || across < e.lo || across > e.hi) return pos;
  bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  if (insert) {
    if (along >= e.at) along += e.count;
  } else {
    if (along >= e.at && along < e.at + e.count) return std::nullopt;
    if (along >= e.at + e.count) along -= e.count;
  }
  return rows ? CellPos{along, pos.col} : CellPos{pos.row, along};
}

namespace {

template <class Map>
Map remap_keys(const Map& m, const std::function<std::optional<std::int32_t>(std::int32_t)>& f) {
  Map out;
  for (const auto& [k, v] : m)
    if (auto nk = f(k)) out.emplace(*nk, v);
  return out;
}

std::optional<std::int32_t> map_line(const Edit& e, std::int32_t line) {
  bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  if (insert) return line >= e.at ? line + e.count : line;
  if (line >= e.at && line < e.at + e.count) return std::nullopt;
  return line >= e.at + e.count ? line - e.count : line;
}

// Whole rows or columns inserted or deleted: a frozen pane keeps holding the lines it
// held (lines inserted among them join them, lines deleted from them leave), and the
// first cell of the bottom-right pane moves like a cell, staying past the frozen part.
void shift_view(SheetView& v, const Edit& e) {
  if (v.pane == PaneState::None) return;
  bool rows = is_row_edit(e);
  bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  std::int32_t& first = rows ? v.top_left.row : v.top_left.col;
  std::int32_t held = 0;
  if (v.pane == PaneState::Frozen) {
    double& split = rows ? v.y_split : v.x_split;
    held = static_cast<std::int32_t>(split);
    if (held > 0 && e.at <= held) {
      const std::int32_t limit = (rows ? kMaxRows : kMaxCols) - 1;
      held = insert ? std::min(held + e.count, limit) : held - std::min(e.count, held - e.at + 1);
    }
    split = held;
    if (v.x_split <= 0 && v.y_split <= 0) v.pane = PaneState::None;
    // The pane that scrolls both ways, or the one that scrolls at all.
    v.active_pane = v.y_split <= 0 ? "topRight" : v.x_split <= 0 ? "bottomLeft" : "bottomRight";
  }
  const std::int32_t last = rows ? kMaxRows : kMaxCols;
  std::int32_t moved = map_line(e, first).value_or(std::min(e.at, last));
  first = std::clamp(moved, held + 1, last);
}

// Manual page breaks go with the row or column that begins their page; a break whose
// line is deleted goes with it.
void shift_breaks(PageSetup& p, const Edit& e) {
  auto& breaks = is_row_edit(e) ? p.row_breaks : p.col_breaks;
  std::vector<std::int32_t> kept;
  const std::int32_t last = is_row_edit(e) ? kMaxRows : kMaxCols;
  for (std::int32_t line : breaks)
    if (auto moved = map_line(e, line); moved && *moved > 1 && *moved <= last)
      kept.push_back(*moved);
  breaks.swap(kept);
}

}  // namespace

// Moves the cells and layout of this sheet for `e` (formulas already adjusted).
static void move_cells(Sheet::Impl& im, const Edit& e,
                       std::map<std::pair<std::int32_t, std::int32_t>, Comment>& comments,
                       std::vector<Rect>& merges) {
  bool rows = is_row_edit(e);
  bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  bool full_band = rows ? (e.lo == 1 && e.hi == kMaxCols) : (e.lo == 1 && e.hi == kMaxRows);
  if (rows && full_band) {
    if (static_cast<std::size_t>(e.at - 1) < im.rows.size()) {
      auto first = im.rows.begin() + (e.at - 1);
      if (insert) {
        im.rows.insert(first, static_cast<std::size_t>(e.count), Row{});
      } else {
        auto last =
            im.rows.begin() +
            std::min<std::size_t>(im.rows.size(), static_cast<std::size_t>(e.at - 1 + e.count));
        for (auto it = first; it != last; ++it)
          for (CellEntry& c : it->cells) im.release(c);
        im.rows.erase(first, last);
      }
    }
  } else if (rows) {
    // A band of columns moves up or down: take its cells out, then put them back.
    struct Moved {
      std::int32_t row;
      CellEntry entry;
    };
    std::vector<Moved> moved;
    for (std::size_t r = static_cast<std::size_t>(e.at - 1); r < im.rows.size(); ++r) {
      auto& cells = im.rows[r].cells;
      auto keep = cells.begin();
      for (auto it = cells.begin(); it != cells.end(); ++it) {
        if (it->col() >= e.lo && it->col() <= e.hi) {
          moved.push_back({static_cast<std::int32_t>(r + 1), *it});
        } else {
          *keep++ = *it;
        }
      }
      cells.erase(keep, cells.end());
    }
    for (Moved& m : moved) {
      auto target = map_line(e, m.row);
      if (!target) {
        im.release(m.entry);
        continue;
      }
      if (static_cast<std::size_t>(*target) > im.rows.size()) im.rows.resize(*target);
      auto& cells = im.rows[*target - 1].cells;
      auto it = std::lower_bound(cells.begin(), cells.end(), m.entry.col0,
                                 [](const CellEntry& a, int c0) { return a.col0 < c0; });
      cells.insert(it, m.entry);
    }
  } else {
    std::int32_t first_row = e.lo;
    std::int32_t last_row = std::min<std::int32_t>(e.hi, static_cast<std::int32_t>(im.rows.size()));
    for (std::int32_t r = first_row; r <= last_row; ++r) {
      auto& cells = im.rows[r - 1].cells;
      auto keep = cells.begin();
      for (auto it = cells.begin(); it != cells.end(); ++it) {
        auto target = map_line(e, it->col());
        if (!target) {
          im.release(*it);
          continue;
        }
        it->col0 = static_cast<std::uint16_t>(*target - 1);
        *keep++ = *it;
      }
      cells.erase(keep, cells.end());
    }
  }
  im.trim();

  std::map<std::pair<std::int32_t, std::int32_t>, Comment> moved_comments;
  for (auto& [pos, c] : comments) {
    if (auto np = map_position(e, {pos.first, pos.second})) moved_comments[{np->row, np->col}] = c;
  }
  comments.swap(moved_comments);

  std::vector<Rect> moved_merges;
  for (Rect m : merges) {
    std::int32_t across_lo = rows ? m.left : m.top, across_hi = rows ? m.right : m.bottom;
    if (across_hi < e.lo || across_lo > e.hi) {
      moved_merges.push_back(m);
      continue;
    }
    std::int32_t& a = rows ? m.top : m.left;
    std::int32_t& b = rows ? m.bottom : m.right;
    if (insert) {
      if (a >= e.at) a += e.count;
      if (b >= e.at) b += e.count;
    } else {
      std::int32_t del_last = e.at + e.count - 1;
      auto squeeze = [&](std::int32_t x, bool upper) {
        if (x < e.at) return x;
        if (x > del_last) return x - e.count;
        return upper ? e.at - 1 : e.at;
      };
      a = squeeze(a, false);
      b = squeeze(b, true);
      if (b < a) continue;
    }
    if (m.size() > 1) moved_merges.push_back(m);
  }
  merges.swap(moved_merges);
}

void Sheet::insert_rows(std::int32_t at, std::int32_t count) {
  insert_cells({at, 1, at + count - 1, kMaxCols}, ShiftDirection::Down);
}

void Sheet::delete_rows(std::int32_t at, std::int32_t count) {
  delete_cells({at, 1, at + count - 1, kMaxCols}, ShiftDirection::Up);
}

void Sheet::insert_columns(std::int32_t at, std::int32_t count) {
  insert_cells({1, at, kMaxRows, at + count - 1}, ShiftDirection::Right);
}

void Sheet::delete_columns(std::int32_t at, std::int32_t count) {
  delete_cells({1, at, kMaxRows, at + count - 1}, ShiftDirection::Left);
}

namespace {

// Validation and conditional-format rules follow a set of rows place by place, bottom
// first, as single edits would move them: there are few rules, and a sheet whose rules
// do not name the edited sheet passes each edit by at once.
void shift_rules_run_by_run(Workbook& wb, SheetId sheet, bool insert,
                            const std::vector<std::pair<std::int32_t, std::int32_t>>& places) {
  if (!wb.has_rules()) return;
  // Each sheet's rules move on their own: a sheet whose rules cannot follow the edited
  // sheet is asked once, not once for every place.
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    Sheet& s = wb.sheet(i);
    if (!s.rules_follow(sheet)) continue;
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      if (it->second <= 0) continue;
      s.shift_rules({insert ? Edit::Kind::InsertRows : Edit::Kind::DeleteRows, sheet, it->first,
                     it->second, 1, kMaxCols});
    }
  }
}

void check_no_overflow(const Sheet::Impl& im, const Edit& e) {
  if (is_row_edit(e)) {
    std::int32_t limit = kMaxRows - e.count;
    for (std::size_t r = static_cast<std::size_t>(std::max(limit, 0)); r < im.rows.size(); ++r)
      for (const CellEntry& c : im.rows[r].cells)
        if (c.col() >= e.lo && c.col() <= e.hi)
          throw Error("为了防止可能的数据丢失，不能移去工作表中的非空白单元格。");
  } else {
    std::int32_t limit = kMaxCols - e.count;
    for (std::size_t r = static_cast<std::size_t>(e.lo - 1);
         r < im.rows.size() && static_cast<std::int32_t>(r) < e.hi; ++r)
      for (const CellEntry& c : im.rows[r].cells)
        if (c.col() > limit)
          throw Error("为了防止可能的数据丢失，不能移去工作表中的非空白单元格。");
  }
}

}  // namespace

void Sheet::apply_structural_edit(const Edit& e) {
  require_unprotected();
  bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  if (insert) check_no_overflow(*impl_, e);
  workbook_->adjust_all(e);
  std::vector<Rect> merges = merges_.areas();
  move_cells(*impl_, e, comments_, merges);
  merges_.assign(std::move(merges));
  for (std::size_t i = 0; i < workbook_->sheet_count(); ++i) workbook_->sheet(i).shift_rules(e);
  workbook_->shift_drawings(e);
  shift_links_and_filter(e);
  if (e.kind == Edit::Kind::InsertRows && !tables.empty())
    fill_calculated_columns(*this, e.at, e.count);
  bool rows = is_row_edit(e);
  bool full_band = rows ? (e.lo == 1 && e.hi == kMaxCols) : (e.lo == 1 && e.hi == kMaxRows);
  if (full_band) {
    auto f = [&](std::int32_t line) { return map_line(e, line); };
    shift_view(view, e);
    shift_breaks(page_setup, e);
    if (rows) {
      row_heights_ = remap_keys(row_heights_, f);
      row_styles_ = remap_keys(row_styles_, f);
    } else {
      col_widths_ = remap_keys(col_widths_, f);
      col_styles_ = remap_keys(col_styles_, f);
    }
  }
  changed();
}

void Sheet::insert_cells(const Rect& r, ShiftDirection shift) {
  check_rect(r);
  Edit e;
  if (shift == ShiftDirection::Down) {
    e = {Edit::Kind::InsertRows, id_, r.top, r.rows(), r.left, r.right};
  } else if (shift == ShiftDirection::Right) {
    e = {Edit::Kind::InsertCols, id_, r.left, r.cols(), r.top, r.bottom};
  } else {
    throw Error("插入单元格只能下移或右移");
  }
  apply_structural_edit(e);
}

void Sheet::delete_cells(const Rect& r, ShiftDirection shift) {
  check_rect(r);
  Edit e;
  if (shift == ShiftDirection::Up) {
    e = {Edit::Kind::DeleteRows, id_, r.top, r.rows(), r.left, r.right};
  } else if (shift == ShiftDirection::Left) {
    e = {Edit::Kind::DeleteCols, id_, r.left, r.cols(), r.top, r.bottom};
  } else {
    throw Error("删除单元格只能上移或左移");
  }
  apply_structural_edit(e);
}

void Sheet::delete_row_set(const std::vector<std::int32_t>& rows_in) {
  std::vector<std::int32_t> rows = rows_in;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return;
  if (rows.front() < 1 || rows.back() > kMaxRows) throw Error("行号超出工作表范围");
  require_unprotected();
  // Runs of consecutive rows, bottom first, so earlier row numbers stay valid.
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (std::int32_t r : rows) {
    if (!runs.empty() && runs.back().first + runs.back().second == r) {
      ++runs.back().second;
    } else {
      runs.push_back({r, 1});
    }
  }
  // Formulas first, while the cells are still where they were; then every row-keyed
  // structure is compacted in one pass.
  workbook_->adjust_all(formula::RowBatch(id_, false, runs));
  shift_rules_run_by_run(*workbook_, id_, false, runs);
  std::vector<Edit> edits;
  edits.reserve(runs.size());
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    edits.push_back({Edit::Kind::DeleteRows, id_, it->first, it->second, 1, kMaxCols});
    const Edit& e = edits.back();
    shift_view(view, e);
    shift_breaks(page_setup, e);
    shift_links_and_filter(e);
  }
  workbook_->shift_drawings(edits);
  auto deleted_before = [&](std::int32_t r) {
    return static_cast<std::int32_t>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
  };
  auto is_deleted = [&](std::int32_t r) { return std::binary_search(rows.begin(), rows.end(), r); };
  auto map_row = [&](std::int32_t r) -> std::optional<std::int32_t> {
    if (is_deleted(r)) return std::nullopt;
    return r - deleted_before(r);
  };
  Impl& im = *impl_;
  std::size_t out = 0;
  for (std::size_t r = 0; r < im.rows.size(); ++r) {
    if (is_deleted(static_cast<std::int32_t>(r + 1))) {
      for (CellEntry& c : im.rows[r].cells) im.release(c);
      continue;
    }
    if (out != r) im.rows[out] = std::move(im.rows[r]);
    ++out;
  }
  im.rows.resize(out);
  im.trim();
  row_heights_ = remap_keys(row_heights_, map_row);
  row_styles_ = remap_keys(row_styles_, map_row);
  std::map<std::pair<std::int32_t, std::int32_t>, Comment> moved;
  for (auto& [pos, c] : comments_)
    if (auto nr = map_row(pos.first)) moved[{*nr, pos.second}] = c;
  comments_.swap(moved);
  std::vector<Rect> merges;
  for (Rect m : merges_.areas()) {
    std::int32_t top = m.top, bottom = m.bottom;
    while (top <= bottom && is_deleted(top)) ++top;
    while (bottom >= top && is_deleted(bottom)) --bottom;
    if (top > bottom) continue;
    Rect n{top - deleted_before(top), m.left, bottom - deleted_before(bottom), m.right};
    if (n.size() > 1) merges.push_back(n);
  }
  merges_.assign(std::move(merges));
  changed();
}

void Sheet::insert_rows_before(const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) {
  auto places = at_count;
  std::sort(places.begin(), places.end());
  for (const auto& [at, count] : places) {
    if (at < 1 || at > kMaxRows || count < 0) throw Error("插入位置超出工作表范围");
  }
  require_unprotected();
  std::int64_t total = 0;
  for (const auto& p : places) total += p.second;
  if (total == 0) return;
  if (static_cast<std::int64_t>(impl_->rows.size()) + total > kMaxRows) {
    throw Error("为了防止可能的数据丢失，不能移去工作表中的非空白单元格。");
  }
  workbook_->adjust_all(formula::RowBatch(id_, true, places));
  shift_rules_run_by_run(*workbook_, id_, true, places);
  std::vector<Edit> edits;
  edits.reserve(places.size());
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    if (it->second <= 0) continue;
    edits.push_back({Edit::Kind::InsertRows, id_, it->first, it->second, 1, kMaxCols});
    const Edit& e = edits.back();
    shift_view(view, e);
    shift_breaks(page_setup, e);
    shift_links_and_filter(e);
  }
  workbook_->shift_drawings(edits);
  // Rows inserted before row r: the counts of all places at or before r.
  std::vector<std::int64_t> prefix;
  prefix.reserve(places.size());
  std::int64_t acc = 0;
  for (const auto& p : places) prefix.push_back(acc += p.second);
  auto shift_of = [&](std::int32_t r) -> std::int32_t {
    auto it = std::upper_bound(places.begin(), places.end(),
                               std::pair<std::int32_t, std::int32_t>{r, kMaxRows});
    if (it == places.begin()) return 0;
    return static_cast<std::int32_t>(prefix[static_cast<std::size_t>(it - places.begin()) - 1]);
  };
  Impl& im = *impl_;
  std::vector<Row> rows(im.rows.size() + static_cast<std::size_t>(total));
  for (std::size_t r = 0; r < im.rows.size(); ++r) {
    auto row = static_cast<std::int32_t>(r + 1);
    rows[static_cast<std::size_t>(row + shift_of(row) - 1)] = std::move(im.rows[r]);
  }
  im.rows.swap(rows);
  im.trim();
  auto map_row = [&](std::int32_t r) -> std::optional<std::int32_t> { return r + shift_of(r); };
  row_heights_ = remap_keys(row_heights_, map_row);
  row_styles_ = remap_keys(row_styles_, map_row);
  std::map<std::pair<std::int32_t, std::int32_t>, Comment> moved;
  for (auto& [pos, c] : comments_) moved[{pos.first + shift_of(pos.first), pos.second}] = c;
  comments_.swap(moved);
  std::vector<Rect> merges = merges_.areas();
  for (Rect& m : merges) {
    m.top += shift_of(m.top);
    m.bottom += shift_of(m.bottom);
  }
  merges_.assign(std::move(merges));
  std::int32_t inserted_before = 0;
  for (const auto& [at, count] : places) {
    if (!tables.empty()) fill_calculated_columns(*this, at + inserted_before, count);
    inserted_before += count;
  }
  changed();
}

}  // namespace engine
