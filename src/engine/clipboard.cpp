// Copy, cut and paste between sheets of any workbook of the application.
#include <algorithm>

#include "engine/application.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/verbatim_edits.hpp"

namespace engine {

namespace {

bool spans_all_columns(const Rect& r) {
  return r.left == 1 && r.right == kMaxCols;
}
bool spans_all_rows(const Rect& r) {
  return r.top == 1 && r.bottom == kMaxRows;
}

struct Snapshot {
  static constexpr std::uint32_t kPlain = UINT32_MAX;
  // Kept small: a large copy holds millions of these.
  struct Cell {
    std::int32_t drow, dcol;  // offset inside the copied rectangle
    CellEntry entry;
    std::uint32_t formula = kPlain;  // index into `formulas`, for a formula's cell
  };
  struct Formula {
    formula::FormulaPtr tree;
    Value result;  // its value, for pasting values
  };
  std::vector<Cell> cells;
  std::vector<Formula> formulas;
  std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, Comment>> comments;
  std::vector<Rect> merges;  // relative to the rectangle's top-left
  std::map<std::int32_t, double> widths, heights;
  std::map<std::int32_t, StyleId> col_styles, row_styles;
  bool whole_sheet = false;
  StyleId sheet_style = kDefaultStyle;
};

// `with_results`: formulas' values are taken too (a paste of values); other pastes move
// the formulas themselves and leave computing them to whoever reads them. Without
// `with_cells` only what lies beside the cells is taken (see copy_rows).
Snapshot take(const Sheet& s, const Rect& r, bool with_results, bool with_cells = true) {
  Snapshot snap;
  const Sheet::Impl& im = s.impl();
  // Straight over the stored cells; a plain cell needs only its entry (see put_content).
  const auto last =
      with_cells ? std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(im.rows.size()))
                 : r.top - 1;
  std::size_t stored = 0;
  for (std::int32_t row = r.top; row <= last; ++row)
    stored += im.rows[static_cast<std::size_t>(row - 1)].cells.size();
  snap.cells.reserve(stored);
  for (std::int32_t row = r.top; row <= last; ++row) {
    const auto& cells = im.rows[static_cast<std::size_t>(row - 1)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), r.left - 1,
                               [](const CellEntry& e, int c0) { return e.col0 < c0; });
    for (; it != cells.end() && it->col() <= r.right; ++it) {
      Snapshot::Cell c{row - r.top, it->col() - r.left, *it};
      if (it->kind == CellKind::Formula) {
        c.formula = static_cast<std::uint32_t>(snap.formulas.size());
        snap.formulas.push_back(
            {im.slots[it->data.id].formula, with_results ? s.value(row, it->col()) : Value()});
      }
      snap.cells.push_back(c);
    }
  }
  for (const auto& [pos, c] : s.comments())
    if (r.contains(pos.first, pos.second))
      snap.comments.push_back({{pos.first - r.top, pos.second - r.left}, c});
  for (const Rect& m : s.merged_areas())
    if (r.contains(m))
      snap.merges.push_back({m.top - r.top, m.left - r.left, m.bottom - r.top, m.right - r.left});
  if (spans_all_rows(r)) {
    for (const auto& [c, w] : s.column_widths())
      if (c >= r.left && c <= r.right) snap.widths[c - r.left] = w;
    for (const auto& [c, st] : s.column_styles())
      if (c >= r.left && c <= r.right) snap.col_styles[c - r.left] = st;
  }
  if (spans_all_columns(r)) {
    for (const auto& [row, h] : s.row_heights())
      if (row >= r.top && row <= r.bottom) snap.heights[row - r.top] = h;
    for (const auto& [row, st] : s.row_styles())
      if (row >= r.top && row <= r.bottom) snap.row_styles[row - r.top] = st;
  }
  snap.whole_sheet = spans_all_rows(r) && spans_all_columns(r);
  snap.sheet_style = s.sheet_style();
  return snap;
}

// Writes a copied cell's content: its formula moved to the new place, or its value.
void put_content(Sheet::Impl& im, CellEntry& e, const Snapshot& snap, const Snapshot::Cell& c,
                 CellPos from, CellPos to, bool with_formulas) {
  if (c.formula != Snapshot::kPlain) {
    const Snapshot::Formula& f = snap.formulas[c.formula];
    if (with_formulas) {
      im.release(e);
      e.kind = CellKind::Formula;
      e.data.id = im.new_slot(formula::moved(f.tree, from, to));
    } else {
      im.set_plain(e, f.result);
    }
  } else {
    // A plain cell's payload means the same in every sheet: texts are ids of the
    // process-wide pool.
    im.release(e);
    e.kind = c.entry.kind;
    e.small = c.entry.small;
    e.data = c.entry.data;
  }
}

// Values pasted over the very cells they were copied from: every plain cell already
// holds what the paste would write, so only the formulas change, into their results.
// All results are read first, as a paste reads the whole copy before it writes.
void paste_values_in_place(Sheet& s, const Rect& r) {
  Sheet::Impl& im = s.impl();
  struct Result {
    CellPos pos;
    Value value;
  };
  std::vector<Result> results;
  for_each_stored(im, r, [&](std::int32_t row, const CellEntry& e) {
    if (e.kind == CellKind::Formula) results.push_back({{row, e.col()}, Value()});
  });
  for (Result& res : results) res.value = s.value(res.pos.row, res.pos.col);
  for (const Result& res : results) im.set_plain(*im.find(res.pos.row, res.pos.col), res.value);
}

// Room in the target row for the snapshot's cells of that row (from `first` on), so a
// row of a large paste grows once.
void reserve_row(Sheet::Impl& im, std::int32_t row, const Snapshot& snap, std::size_t first) {
  std::size_t n = 0;
  while (first + n < snap.cells.size() && snap.cells[first + n].drow == snap.cells[first].drow) ++n;
  if (im.rows.size() < static_cast<std::size_t>(row)) im.rows.resize(static_cast<std::size_t>(row));
  auto& cells = im.rows[static_cast<std::size_t>(row - 1)].cells;
  // Growth stays geometric: many small pastes into one row must not copy it each time.
  if (cells.capacity() < cells.size() + n)
    cells.reserve(std::max(cells.size() + n, 2 * cells.capacity()));
}

// A whole sheet pasted whole into another, empty one (a report copied into a workbook
// of its own): each row takes the source row's entries as they stand, as the paste
// cell by cell would leave them; only a formula needs a slot of its own.
void copy_rows(const Sheet& src, Sheet& dest) {
  const Sheet::Impl& from = src.impl();
  Sheet::Impl& im = dest.impl();
  if (im.rows.size() < from.rows.size()) im.rows.resize(from.rows.size());
  for (std::size_t r = 0; r < from.rows.size(); ++r) {
    auto& cells = im.rows[r].cells;
    cells = from.rows[r].cells;
    const auto row = static_cast<std::int32_t>(r + 1);
    for (CellEntry& e : cells) {
      if (e.kind != CellKind::Formula) continue;
      const formula::FormulaPtr& tree = from.slots[e.data.id].formula;
      const CellPos at{row, e.col()};
      e.small = 0;
      e.data.id = im.new_slot(formula::moved(tree, at, at));
      note_verbatim_moved(dest, *tree, at, at);
    }
  }
}

bool no_cells(const Sheet::Impl& im) {
  return std::all_of(im.rows.begin(), im.rows.end(),
                     [](const Row& row) { return row.cells.empty(); });
}

// The entry a paste writes at (row, col) of a row reserve_row has made. A paste writes
// each row left to right, so into an empty stretch of a row each cell simply comes last.
CellEntry& paste_entry(Sheet::Impl& im, std::int32_t row, std::int32_t col, StyleId style) {
  auto& cells = im.rows[static_cast<std::size_t>(row - 1)].cells;
  if (!cells.empty() && cells.back().col() >= col) return im.get_or_create(row, col, style);
  CellEntry e;
  e.col0 = static_cast<std::uint16_t>(col - 1);
  e.style = style;
  return cells.emplace_back(e);
}

}  // namespace

void Application::copy(const Sheet& s, const Rect& r) {
  check_rect(r);
  clipboard = Clipboard{s.id(), r, false};
}

void Application::cut(const Sheet& s, const Rect& r) {
  check_rect(r);
  clipboard = Clipboard{s.id(), r, true};
}

void Application::paste(Sheet& dest, CellPos at, PasteKind kind) {
  if (!clipboard) throw Error("剪贴板上没有可粘贴的内容");
  Sheet* src = sheet_by_id(clipboard->sheet);
  if (!src) {
    clipboard.reset();
    throw Error("复制的区域已不存在");
  }
  const Rect r = clipboard->rect;
  Rect target{at.row, at.col, at.row + r.rows() - 1, at.col + r.cols() - 1};
  if (!valid_pos(target.bottom, target.right) || !valid_pos(at.row, at.col)) {
    throw Error("无法粘贴信息，原因是复制区域与粘贴区域的形状不同，或粘贴区域超出工作表范围。");
  }
  if (kind == PasteKind::Formats || kind == PasteKind::ColumnWidths || kind == PasteKind::All) {
    dest.require_unprotected();
  } else {
    dest.require_writable(target);
  }
  const bool was_cut = clipboard->cut;
  if (kind == PasteKind::Values && !was_cut && src == &dest && at.row == r.top &&
      at.col == r.left) {
    paste_values_in_place(dest, r);
    dest.impl().trim();
    dest.workbook().saved = false;
    touch();
    return;
  }
  // The cells of a whole sheet pasted whole into another go over row by row.
  const bool whole_copy = kind == PasteKind::All && !was_cut && src != &dest && spans_all_rows(r) &&
                          spans_all_columns(r) && at.row == 1 && at.col == 1;
  Snapshot snap = take(*src, r, kind == PasteKind::Values, !whole_copy);
  Sheet::Impl& im = dest.impl();

  if (kind == PasteKind::ColumnWidths) {
    for (const auto& [dc, w] : snap.widths) dest.set_column_width(at.col + dc, w);
    if (snap.widths.empty() && !spans_all_rows(r)) {
      for (std::int32_t c = 0; c < r.cols(); ++c)
        dest.set_column_width(at.col + c, src->column_width(r.left + c));
    }
    return;
  }

  if (was_cut) src->clear(r);

  if (kind == PasteKind::All || kind == PasteKind::Formats) {
    // Formats of the whole target first: cells not in the snapshot take the default.
    if (kind == PasteKind::All) {
      dest.clear(target);
    } else {
      dest.clear_formats(target);
    }
    if (snap.whole_sheet && at.row == 1 && at.col == 1)
      dest.modify_style(target, [&](Style& s) { s = style_of(snap.sheet_style); });
    for (const auto& [dc, st] : snap.col_styles) dest.set_column_style(at.col + dc, st);
    for (const auto& [dr, st] : snap.row_styles) dest.set_row_style(at.row + dr, st);
    for (const auto& [dc, w] : snap.widths) dest.set_column_width(at.col + dc, w);
    for (const auto& [dr, h] : snap.heights) dest.set_row_height(at.row + dr, h);
    for (const Rect& m : snap.merges) {
      dest.merge({at.row + m.top, at.col + m.left, at.row + m.bottom, at.col + m.right});
    }
    if (kind == PasteKind::All) {
      for (const auto& [pos, c] : snap.comments)
        dest.set_comment(at.row + pos.first, at.col + pos.second, c);
    }
  } else {
    dest.clear_contents(target);
  }

  if (whole_copy && no_cells(im)) {
    copy_rows(*src, dest);
  } else if (whole_copy) {
    // Cells the clear left behind are overwritten one by one, as any paste does.
    Snapshot full = take(*src, r, false);
    snap.cells = std::move(full.cells);
    snap.formulas = std::move(full.formulas);
  }
  for (std::size_t i = 0; i < snap.cells.size(); ++i) {
    const Snapshot::Cell& c = snap.cells[i];
    std::int32_t row = at.row + c.drow, col = at.col + c.dcol;
    if (i == 0 || snap.cells[i - 1].drow != c.drow) reserve_row(im, row, snap, i);
    CellEntry& e = paste_entry(im, row, col, dest.default_style_at(row, col));
    if (kind == PasteKind::All || kind == PasteKind::Formats) e.style = c.entry.style;
    if (kind == PasteKind::Formats) continue;
    const bool formulas = kind == PasteKind::All || kind == PasteKind::Formulas;
    const CellPos from{r.top + c.drow, r.left + c.dcol};
    put_content(im, e, snap, c, from, {row, col}, formulas);
    // A cut keeps its formulas naming the cells they named, as their text does.
    if (formulas && !was_cut && c.formula != Snapshot::kPlain)
      note_verbatim_moved(dest, *snap.formulas[c.formula].tree, from, {row, col});
  }
  im.trim();
  dest.workbook().saved = false;
  touch();
  if (was_cut) clipboard.reset();
}

void Application::insert_cut_columns(Sheet& dest, std::int32_t before_col) {
  if (!clipboard || !clipboard->cut) throw Error("没有剪切的单元格可以插入");
  Sheet* src = sheet_by_id(clipboard->sheet);
  const Rect r = clipboard->rect;
  if (!src || src != &dest || !spans_all_rows(r)) {
    throw Error("只能在同一工作表中插入剪切的整列");
  }
  if (before_col >= r.left && before_col <= r.right + 1) {
    clipboard.reset();
    return;  // already in place
  }
  // Park the cut columns beside the sheet's data, then move them into place.
  dest.require_unprotected();
  Snapshot snap = take(dest, r, false);
  std::int32_t width = r.cols();
  std::vector<std::pair<std::int32_t, double>> widths;
  for (std::int32_t c = r.left; c <= r.right; ++c)
    if (dest.has_column_width(c)) widths.push_back({c - r.left, dest.column_width(c)});
  clipboard.reset();
  dest.delete_columns(r.left, width);
  std::int32_t at = before_col > r.right ? before_col - width : before_col;
  dest.insert_columns(at, width);
  Sheet::Impl& im = dest.impl();
  for (const Snapshot::Cell& c : snap.cells) {
    std::int32_t row = r.top + c.drow, col = at + c.dcol;
    CellEntry& e = im.get_or_create(row, col, c.entry.style);
    e.style = c.entry.style;
    put_content(im, e, snap, c, {r.top + c.drow, r.left + c.dcol}, {row, col}, true);
  }
  for (const auto& [dc, w] : widths) dest.set_column_width(at + dc, w);
  for (const auto& [pos, c] : snap.comments)
    dest.set_comment(r.top + pos.first, at + pos.second, c);
  dest.workbook().saved = false;
  touch();
}

}  // namespace engine
