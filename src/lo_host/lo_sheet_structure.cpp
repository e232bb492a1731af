// Inserting and removing cells and rows, clearing, filling, and replacing text.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/FillDateMode.hpp>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/FillMode.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>

#include "cell_text/replace_text.hpp"
#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

// Inserts or removes `r` of `sheet` with `move`: whole columns or rows as such, other
// cells shifted in the `cells` mode.
template <class Mode, class Move>
void shift_cells(LoSheet& sheet, const host::Rect& r_in, const std::string& what, Mode cells,
                 Mode rows, Mode columns, Move move) {
  host::Rect r = sheet.clamp(r_in), whole = sheet.clamp(host::Rect::all());
  Mode mode = cells;
  if (r.left == 1 && r.right == whole.right) mode = rows;
  if (r.top == 1 && r.bottom == whole.bottom) mode = columns;
  guarded(what + host::address_of(r_in), [&] {
    move(Reference<css::sheet::XCellRangeMovement>(sheet.uno(), UNO_QUERY_THROW),
         to_address(r, sheet.index()), mode);
  });
}

}  // namespace

void LoSheet::insert(const host::Rect& r, host::Shift shift) {
  require_live();
  using namespace css::sheet;
  shift_cells(
      *this, r, "无法插入 ",
      shift == host::Shift::Right ? CellInsertMode_RIGHT : CellInsertMode_DOWN, CellInsertMode_ROWS,
      CellInsertMode_COLUMNS,
      [](const auto& cells, const auto& at, CellInsertMode mode) { cells->insertCells(at, mode); });
}

void LoSheet::remove(const host::Rect& r, host::Shift shift) {
  require_live();
  using namespace css::sheet;
  shift_cells(
      *this, r, "无法删除 ", shift == host::Shift::Left ? CellDeleteMode_LEFT : CellDeleteMode_UP,
      CellDeleteMode_ROWS, CellDeleteMode_COLUMNS,
      [](const auto& cells, const auto& at, CellDeleteMode mode) { cells->removeRange(at, mode); });
}

void LoSheet::delete_rows(const std::vector<std::int32_t>& rows_in) {
  require_live();
  std::vector<std::int32_t> rows = rows_in;
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  guarded("无法删除行", [&] {
    auto table_rows = Reference<css::table::XColumnRowRange>(sheet_, UNO_QUERY_THROW)->getRows();
    // Runs of neighbouring rows go in one call, from the bottom up.
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1) ++j;
      table_rows->removeByIndex(rows[j] - 1, static_cast<sal_Int32>(j - i + 1));
      i = j + 1;
    }
  });
}

void LoSheet::insert_rows_before(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) {
  require_live();
  auto sorted = at_count;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
  guarded("无法插入行", [&] {
    auto table_rows = Reference<css::table::XColumnRowRange>(sheet_, UNO_QUERY_THROW)->getRows();
    for (auto [row, count] : sorted)
      if (count > 0) table_rows->insertByIndex(row - 1, count);
  });
}

void LoSheet::clear_contents(const host::Rect& r) {
  namespace f = css::sheet::CellFlags;
  guarded("无法清除内容", [&] {
    Reference<css::sheet::XSheetOperation>(range(r), UNO_QUERY_THROW)
        ->clearContents(f::VALUE | f::DATETIME | f::STRING | f::FORMULA);
  });
}

void LoSheet::clear_comments(const host::Rect& r) {
  guarded("无法清除批注", [&] {
    Reference<css::sheet::XSheetOperation>(range(r), UNO_QUERY_THROW)
        ->clearContents(css::sheet::CellFlags::ANNOTATION);
  });
}

void LoSheet::fill_down(const host::Rect& r) {
  guarded("无法向下填充", [&] { fill_copies(range(r), css::sheet::FillDirection_TO_BOTTOM); });
}

void LoSheet::fill_right(const host::Rect& r) {
  guarded("无法向右填充", [&] { fill_copies(range(r), css::sheet::FillDirection_TO_RIGHT); });
}

void LoSheet::auto_fill(const host::Rect& source, const host::Rect& target) {
  guarded("无法自动填充", [&] {
    bool down = target.col_count() == source.col_count();
    Reference<css::sheet::XCellSeries>(range(target), UNO_QUERY_THROW)
        ->fillAuto(down ? css::sheet::FillDirection_TO_BOTTOM : css::sheet::FillDirection_TO_RIGHT,
                   down ? source.row_count() : source.col_count());
  });
}

void LoSheet::data_series(const host::Rect& r, bool by_columns, double step,
                          std::optional<double> stop) {
  guarded("无法填充序列", [&] {
    Reference<css::sheet::XCellSeries>(range(r), UNO_QUERY_THROW)
        ->fillSeries(
            by_columns ? css::sheet::FillDirection_TO_BOTTOM : css::sheet::FillDirection_TO_RIGHT,
            css::sheet::FillMode_LINEAR, css::sheet::FillDateMode_FILL_DATE_DAY, step,
            stop.value_or(1e307));
  });
}

int LoSheet::replace(const host::Rect& r_in, const std::string& what,
                     const std::string& replacement, bool whole_cell, bool match_case) {
  // The texts are the platform's: formulas are searched as the platform writes them
  // ("设置!F21", not this host's "$设置.F21"), so the replacing is done here, over the
  // formulas in that notation, the texts and the numbers in General form. Every change
  // is worked out first: a replacement that breaks a formula changes nothing.
  require_live();
  const std::optional<host::Rect> used = used_part(clamp(r_in));
  if (!used) return 0;
  const host::Rect& r = *used;
  struct Change {
    Reference<css::table::XCell> cell;
    std::optional<Sequence<css::sheet::FormulaToken>> tokens;
    host::Value value;
  };
  std::vector<Change> changes;
  guarded("无法替换", [&] {
    auto parser = book_.parser(false);
    const host::Grid g = values(r);
    for (std::int32_t i = 0; i < g.rows; ++i) {
      for (std::int32_t j = 0; j < g.cols; ++j) {
        const std::int32_t row = r.top + i, col = r.left + j;
        auto cell = sheet_->getCellByPosition(col - 1, row - 1);
        if (cell->getType() == css::table::CellContentType_FORMULA) {
          std::string text = *formula_a1(row, col);
          auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
          if (!out) continue;
          auto at = cell_address(index(), row, col);
          auto tokens = parse_formula(parser, *out, at);
          Change c{cell, tokens, {}};
          changes.push_back(std::move(c));
          continue;
        }
        const host::Value& v = g.at(i, j);
        if (!v.is_number() && !(v.is_text() && !v.text().empty())) continue;
        std::string text = v.as_text();
        auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
        if (!out) continue;
        host::Value nv(*out);
        if (v.is_number()) {
          char* end = nullptr;
          double d = std::strtod(out->c_str(), &end);
          if (!out->empty() && end && *end == '\0') nv = host::Value(d);
        }
        changes.push_back({cell, std::nullopt, nv});
      }
    }
    for (Change& c : changes) {
      if (c.tokens) {
        Reference<css::sheet::XFormulaTokens>(c.cell, UNO_QUERY_THROW)->setTokens(*c.tokens);
      } else if (c.value.is_number()) {
        c.cell->setValue(c.value.number());
      } else {
        Reference<css::text::XText>(c.cell, UNO_QUERY_THROW)->setString(to_ou(c.value.text()));
      }
    }
  });
  return static_cast<int>(changes.size());
}

}  // namespace lo_host
