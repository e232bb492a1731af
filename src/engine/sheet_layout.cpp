// Styles over rectangles, widths and heights, auto-fit, merged areas and comments.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/application.hpp"
#include "engine/number_format.hpp"
#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/text_width.hpp"

namespace engine {

namespace {

bool whole_rows(const Rect& r) {
  return r.left == 1 && r.right == kMaxCols;
}
bool whole_cols(const Rect& r) {
  return r.top == 1 && r.bottom == kMaxRows;
}

// Applies a style change once per distinct style, not once per cell.
class StyleChanger {
 public:
  StyleChanger(const std::function<void(Style&)>& change,
               std::unordered_map<StyleId, StyleId>& memo)
      : change_(change), memo_(memo) {}
  StyleId operator()(StyleId id) {
    // Neighbouring cells mostly share a style: skip the look-up for a repeat.
    if (has_last_ && id == last_in_) return last_out_;
    last_out_ = lookup(id);
    last_in_ = id;
    has_last_ = true;
    return last_out_;
  }

 private:
  StyleId lookup(StyleId id) {
    auto it = memo_.find(id);
    if (it != memo_.end()) return it->second;
    Style s = style_of(id);
    change_(s);
    StyleId out = intern_style(s);
    memo_.emplace(id, out);
    return out;
  }

  const std::function<void(Style&)>& change_;
  std::unordered_map<StyleId, StyleId>& memo_;
  bool has_last_ = false;
  StyleId last_in_ = kDefaultStyle;
  StyleId last_out_ = kDefaultStyle;
};

constexpr std::int64_t kMaxStyledCells = 20'000'000;

// A border line on one edge of a cell, as an ordered key.
using EdgeLine = std::tuple<int, LineStyle, BorderWeight, bool, std::uint32_t>;
EdgeLine edge_line(Border Borders::*edge, const Border& b) {
  int n = 0;
  for (Border Borders::*e : {&Borders::left, &Borders::right, &Borders::top, &Borders::bottom,
                             &Borders::diagonal_down, &Borders::diagonal_up}) {
    if (e == edge) break;
    ++n;
  }
  return {n, b.line, b.weight, b.color.automatic, b.color.rgb};
}

}  // namespace

void Sheet::modify_style(const Rect& r, const std::function<void(Style&)>& change) {
  std::unordered_map<StyleId, StyleId> memo;
  modify_style(r, change, memo);
}

void Sheet::modify_style(const Rect& r, const std::function<void(Style&)>& change,
                         std::unordered_map<StyleId, StyleId>& memo) {
  check_rect(r);
  require_unprotected();
  changed();
  StyleChanger changer(change, memo);
  Impl& im = *impl_;
  auto stored_in_rect = [&](auto&& fn) {
    std::int32_t bottom =
        std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(im.rows.size()));
    for (std::int32_t row = r.top; row <= bottom; ++row)
      for (CellEntry& e : im.rows[row - 1].cells)
        if (e.col() >= r.left && e.col() <= r.right) fn(row, e);
  };
  if (whole_rows(r) || whole_cols(r)) {
    if (whole_rows(r) && whole_cols(r)) {
      sheet_style_ = changer(sheet_style_);
      for (auto& [c, id] : col_styles_) id = changer(id);
      for (auto& [row, id] : row_styles_) id = changer(id);
    } else if (whole_rows(r)) {
      for (std::int32_t row = r.top; row <= r.bottom; ++row) {
        row_styles_[row] = changer(default_style_at(row, 0));
      }
    } else {
      for (std::int32_t col = r.left; col <= r.right; ++col) {
        auto it = col_styles_.find(col);
        col_styles_[col] = changer(it != col_styles_.end() ? it->second : sheet_style_);
      }
      // Cells of formatted rows inside these columns take the change too.
      for (auto& [row, id] : row_styles_) {
        for (std::int32_t col = r.left; col <= r.right; ++col) {
          im.get_or_create(row, col, id);
        }
      }
    }
    stored_in_rect([&](std::int32_t, CellEntry& e) { e.style = changer(e.style); });
    return;
  }
  if (r.size() > kMaxStyledCells) throw Error("区域太大，无法设置格式");
  for (std::int32_t row = r.top; row <= r.bottom; ++row) {
    // The row's entries are sorted by column: walk them beside the columns.
    auto* cells =
        static_cast<std::size_t>(row) <= im.rows.size() ? &im.rows[row - 1].cells : nullptr;
    std::size_t at = 0;
    if (cells)
      at = static_cast<std::size_t>(
          std::lower_bound(cells->begin(), cells->end(), r.left - 1,
                           [](const CellEntry& e, int c0) { return e.col0 < c0; }) -
          cells->begin());
    for (std::int32_t col = r.left; col <= r.right; ++col) {
      if (cells && at < cells->size() && (*cells)[at].col0 == col - 1) {
        CellEntry& e = (*cells)[at++];
        e.style = changer(e.style);
        continue;
      }
      const StyleId before = default_style_at(row, col);
      const StyleId after = changer(before);
      if (after == before) continue;
      im.get_or_create(row, col, before).style = after;
      // The new entry sits where the walk stands (the row may have been made).
      cells = &im.rows[row - 1].cells;
      ++at;
    }
  }
}

void Sheet::set_border(const Rect& r, BorderIndex index, const Border& border) {
  check_rect(r);
  auto set_edge = [&](const Rect& area, Border Borders::*edge) {
    // Tables are lined a few rows at a time with the same few lines: what each style
    // becomes with a given line on a given edge is worked out once. The styles never
    // leave the pool, so the answers stay true; like the pool, used by one thread.
    static std::map<EdgeLine, std::unordered_map<StyleId, StyleId>> memos;
    modify_style(
        area, [&](Style& s) { s.borders.*edge = border; }, memos[edge_line(edge, border)]);
  };
  switch (index) {
    case BorderIndex::DiagonalDown:
      set_edge(r, &Borders::diagonal_down);
      break;
    case BorderIndex::DiagonalUp:
      set_edge(r, &Borders::diagonal_up);
      break;
    case BorderIndex::EdgeLeft:
      set_edge({r.top, r.left, r.bottom, r.left}, &Borders::left);
      break;
    case BorderIndex::EdgeRight:
      set_edge({r.top, r.right, r.bottom, r.right}, &Borders::right);
      break;
    case BorderIndex::EdgeTop:
      set_edge({r.top, r.left, r.top, r.right}, &Borders::top);
      break;
    case BorderIndex::EdgeBottom:
      set_edge({r.bottom, r.left, r.bottom, r.right}, &Borders::bottom);
      break;
    case BorderIndex::InsideVertical:
      if (r.cols() > 1) {
        set_edge({r.top, r.left, r.bottom, r.right - 1}, &Borders::right);
        set_edge({r.top, r.left + 1, r.bottom, r.right}, &Borders::left);
      }
      break;
    case BorderIndex::InsideHorizontal:
      if (r.rows() > 1) {
        set_edge({r.top, r.left, r.bottom - 1, r.right}, &Borders::bottom);
        set_edge({r.top + 1, r.left, r.bottom, r.right}, &Borders::top);
      }
      break;
  }
}

void Sheet::set_number_format(const Rect& r, const std::string& code) {
  // Reports give the same few formats run after run (a row at a time on slips): what
  // each style becomes with a code is worked out once. The styles never leave the
  // pool, so the answers stay true; kept per thread and within bounds.
  constexpr std::size_t kMaxCodes = 64;
  thread_local std::unordered_map<std::string, std::unordered_map<StyleId, StyleId>> memos;
  if (memos.size() > kMaxCodes && memos.find(code) == memos.end()) memos.clear();
  modify_style(
      r, [&](Style& s) { s.number_format = code; }, memos[code]);
}

double Sheet::column_width(std::int32_t col) const {
  auto it = col_widths_.find(col);
  return it != col_widths_.end() ? it->second : default_column_width;
}

void Sheet::set_column_width(std::int32_t col, double width) {
  if (col < 1 || col > kMaxCols) throw Error("列号超出工作表范围");
  if (!(width >= 0 && width <= 255))
    throw Error("不能设置 Range 类的 ColumnWidth 属性：列宽必须在 0 到 255 之间");
  col_widths_[col] = width;
}

double Sheet::row_height(std::int32_t row) const {
  auto it = row_heights_.find(row);
  return it != row_heights_.end() ? it->second : default_row_height;
}

void check_row_height(std::int32_t row, double height) {
  if (row < 1 || row > kMaxRows) throw Error("行号超出工作表范围");
  if (!(height >= 0 && height <= 409))
    throw Error("不能设置 Range 类的 RowHeight 属性：行高必须在 0 到 409 之间");
}

void Sheet::set_row_height(std::int32_t row, double height) {
  check_row_height(row, height);
  row_heights_[row] = height;
}

void Sheet::autofit_columns(std::int32_t first, std::int32_t last) {
  require_unprotected();
  first = std::max(first, 1);
  last = std::min(last, kMaxCols);
  if (first > last) return;
  // The widest cell of each column; a column without a measured cell keeps its width.
  std::vector<std::optional<double>> widest(static_cast<std::size_t>(last - first + 1));
  // Columns of scores repeat the same few numbers in the same few styles, and reports
  // fit one class after another: each number is formatted and measured once per style
  // and date system (a style never changes once made). Kept within bounds.
  thread_local std::unordered_map<std::uint64_t, std::unordered_map<std::uint64_t, double>>
      number_units;
  thread_local std::size_t measured = 0;
  constexpr std::size_t kMaxMeasured = std::size_t{1} << 16;
  if (measured > kMaxMeasured) {
    number_units.clear();
    measured = 0;
  }
  const bool date1904 = workbook().date1904;
  // What the walk needs of a style, looked up once per style in a call: a sheet has
  // few styles and many cells.
  struct StyleFacts {
    const Style* style;  // the pool's styles never move
    bool centred_across;
    bool general;
    std::unordered_map<std::uint64_t, double>* numbers;
  };
  std::unordered_map<StyleId, StyleFacts> facts;
  StyleId last_id = kDefaultStyle;
  const StyleFacts* last_facts = nullptr;
  auto facts_of = [&](StyleId id) -> const StyleFacts& {
    if (last_facts != nullptr && id == last_id) return *last_facts;
    auto [at, fresh] = facts.try_emplace(id);
    if (fresh) {
      const Style& st = style_of(id);
      at->second = {&st, st.alignment.horizontal == HAlign::CenterAcrossSelection,
                    is_general_format(st.number_format),
                    &number_units[std::uint64_t{id} * 2 + (date1904 ? 1 : 0)]};
    }
    last_id = id;
    last_facts = &at->second;
    return at->second;
  };
  for (std::size_t r = 0; r < impl_->rows.size(); ++r) {
    const auto row = static_cast<std::int32_t>(r + 1);
    const auto& cells = impl_->rows[r].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), first - 1,
                               [](const CellEntry& e, int c0) { return e.col0 < c0; });
    for (; it != cells.end() && it->col() <= last; ++it) {
      const CellEntry& e = *it;
      if (e.kind == CellKind::StyleOnly) continue;
      const StyleFacts& known = facts_of(e.style);
      if (known.centred_across) continue;
      const Style& st = *known.style;
      const std::int32_t col = e.col();
      if (merges_.covers(row, col)) continue;
      auto scaled = [&](double units) {
        units *= st.font.size / 11.0;
        return st.font.bold ? units * 1.1 : units;
      };
      auto measure = [&](const Value& v) {
        return scaled(display_units(format_value(v, st.number_format, date1904)));
      };
      auto measure_number = [&](double x) {
        auto [at, fresh] = known.numbers->try_emplace(std::bit_cast<std::uint64_t>(x), 0.0);
        if (fresh) {
          at->second = measure(Value(x));
          ++measured;
        }
        return at->second;
      };
      double units;
      if (e.kind == CellKind::Number) {
        units = measure_number(e.data.number);
      } else if (e.kind == CellKind::Text && known.general) {
        units = scaled(display_units(text_of(e.data.id)));  // shown as it stands
      } else if (e.kind == CellKind::Formula) {
        const Value v = app().formula_value(*this, row, col);
        if (v.is_empty()) continue;
        units = v.is_number() ? measure_number(v.number()) : measure(v);
      } else {
        units = measure(impl_->plain_value(e));
      }
      std::optional<double>& w = widest[static_cast<std::size_t>(col - first)];
      w = std::max(w.value_or(0.0), units);
    }
  }
  for (std::int32_t col = first; col <= last; ++col) {
    const std::optional<double>& units = widest[static_cast<std::size_t>(col - first)];
    if (!units) continue;
    col_widths_[col] = std::min(255.0, std::round((*units + 0.75) * 4) / 4);
  }
}

void Sheet::autofit_rows(std::int32_t first, std::int32_t last) {
  require_unprotected();
  first = std::max(first, 1);
  last = std::min(last, static_cast<std::int32_t>(impl_->rows.size()));
  for (std::int32_t row = first; row <= last; ++row) {
    double tallest = 0;
    for (const CellEntry& e : impl_->rows[row - 1].cells) {
      if (e.kind == CellKind::StyleOnly) continue;
      const Style& st = style_of(e.style);
      double lines = 1;
      if (st.alignment.wrap) {
        double width_units = column_width(e.col());
        std::string shown =
            format_value(value(row, e.col()), st.number_format, workbook().date1904);
        double units = display_units(shown) * (st.font.size / 11.0);
        lines = std::max(1.0, std::ceil(units / std::max(1.0, width_units)));
      }
      tallest = std::max(tallest, lines * (st.font.size * 1.2 + 1.5));
    }
    if (tallest > 0) {
      row_heights_[row] = std::min(409.0, std::round(tallest * 4) / 4);
    } else {
      row_heights_.erase(row);
    }
  }
}

void Sheet::merge(const Rect& r) {
  check_rect(r);
  require_unprotected();
  if (r.size() == 1) return;
  unmerge(r);
  // Only the top-left value survives, as in a spreadsheet.
  for_each_cell(
      [&](std::int32_t row, std::int32_t col) {
        if (row == r.top && col == r.left) return;
        if (CellEntry* e = impl_->find(row, col)) impl_->release(*e);
      },
      r);
  merges_.add(r);
  changed();
}

void Sheet::unmerge(const Rect& r) {
  require_unprotected();
  merges_.remove_meeting(r);
}

void Sheet::set_comment(std::int32_t row, std::int32_t col, Comment c) {
  if (!valid_pos(row, col)) throw Error("单元格引用超出工作表范围");
  require_unprotected();
  comments_[{row, col}] = std::move(c);
}

void Sheet::clear_comments(const Rect& r) {
  require_unprotected();
  for (auto it = comments_.begin(); it != comments_.end();) {
    if (r.contains(it->first.first, it->first.second)) {
      it = comments_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
