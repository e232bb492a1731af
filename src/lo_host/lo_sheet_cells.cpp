// A sheet's cells: values, formulas, texts, comments and the used range.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/text/XText.hpp>

#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

bool is_formula_text(const host::Value& v) {
  return v.is_text() && v.text().size() > 1 && v.text()[0] == '=';
}

// The platform's text of this host's error codes.
std::string error_text(sal_Int32 code) {
  switch (code) {
    case 532:
      return "#DIV/0!";
    case 0x7FFF:
      return "#N/A";
    case 524:
      return "#REF!";
    case 525:
      return "#NAME?";
    case 503:
    case 330:
      return "#NUM!";
    case 533:
      return "#NULL!";
    default:
      return "#VALUE!";
  }
}

}  // namespace

host::Value LoSheet::value(std::int32_t row, std::int32_t col) {
  host::Grid g = values(host::Rect::cell(row, col));
  return g.cells.front();
}

host::Grid LoSheet::values(const host::Rect& r_in) {
  require_live();
  host::Rect r = clamp(r_in);
  host::Grid g;
  g.rows = r.row_count();
  g.cols = r.col_count();
  g.cells.resize(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.cols));
  // Only the used part is read; the rest is blank.
  const std::optional<host::Rect> used = used_part(r);
  if (!used) return g;
  const host::Rect& part = *used;
  guarded("无法读取区域 " + host::address_of(r_in), [&] {
    Reference<css::sheet::XCellRangeData> data(range(part), UNO_QUERY_THROW);
    const Sequence<Sequence<Any>> rows = data->getDataArray();
    for (sal_Int32 i = 0; i < rows.getLength(); ++i) {
      const Sequence<Any>& line = rows[i];
      for (sal_Int32 j = 0; j < line.getLength(); ++j) {
        // An error cell comes as void; its code says which error.
        if (line[j].getValueTypeClass() == css::uno::TypeClass_VOID) {
          auto cell = sheet_->getCellByPosition(part.left - 1 + j, part.top - 1 + i);
          if (sal_Int32 code = cell->getError(); code != 0) {
            g.at(i, j) = host::Value::error(error_text(code));
            continue;
          }
        }
        g.at(i, j) = to_value(line[j]);
      }
    }
  });
  return g;
}

void LoSheet::set_value(std::int32_t row, std::int32_t col, const host::Value& v) {
  host::Grid g;
  g.rows = g.cols = 1;
  g.cells = {v};
  set_values(host::Rect::cell(row, col), g);
}

void LoSheet::set_values(const host::Rect& r, const host::Grid& g) {
  require_live();
  if (g.rows != r.row_count() || g.cols != r.col_count())
    throw host::HostError("数组的大小与区域 " + host::address_of(r) + " 不符");
  guarded("无法写入区域 " + host::address_of(r), [&] { put_grid(r, g, true); });
}

void LoSheet::put_grid(const host::Rect& r, const host::Grid& g, bool text_formulas) {
  Sequence<Sequence<Any>> rows(g.rows);
  auto* out = rows.getArray();
  bool formulas = false;
  for (std::int32_t i = 0; i < g.rows; ++i) {
    Sequence<Any> line(g.cols);
    auto* cells = line.getArray();
    for (std::int32_t j = 0; j < g.cols; ++j) {
      const host::Value& v = g.at(i, j);
      bool formula = v.is_error() || (text_formulas && is_formula_text(v));
      formulas = formulas || formula;
      cells[j] = formula ? Any(OUString()) : to_any(v);
    }
    out[i] = line;
  }
  Reference<css::sheet::XCellRangeData>(range(r), UNO_QUERY_THROW)->setDataArray(rows);
  if (formulas) write_formulas(r, g, text_formulas);
}

void LoSheet::write_formulas(const host::Rect& r, const host::Grid& g, bool text_formulas) {
  auto parser = book_.parser(false);
  for (std::int32_t i = 0; i < g.rows; ++i) {
    for (std::int32_t j = 0; j < g.cols; ++j) {
      const host::Value& v = g.at(i, j);
      if (!v.is_error() && !(text_formulas && is_formula_text(v))) continue;
      auto at = cell_address(index(), r.top + i, r.left + j);
      auto cell = sheet_->getCellByPosition(at.Column, at.Row);
      // An error value is kept as its error constant, the way the platform stores it.
      if (v.is_error()) {
        cell->setFormula(to_ou("=" + v.error_text()));
        continue;
      }
      auto tokens = parse_formula(parser, v.text(), at);
      Reference<css::sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->setTokens(tokens);
    }
  }
}

void LoSheet::set_formula_r1c1(const host::Rect& r_in, const std::string& formula) {
  require_live();
  host::Rect r = clamp(r_in);
  guarded("无法写入公式 " + formula, [&] {
    auto at = cell_address(index(), r.top, r.left);
    auto tokens = parse_formula(book_.parser(true), formula, at);
    Reference<css::sheet::XFormulaTokens>(sheet_->getCellByPosition(at.Column, at.Row),
                                          UNO_QUERY_THROW)
        ->setTokens(tokens);
    // The same relative formula in every cell: the first is copied down, then across.
    if (r.bottom > r.top)
      fill_copies(range({r.top, r.left, r.bottom, r.left}), css::sheet::FillDirection_TO_BOTTOM);
    if (r.right > r.left) fill_copies(range(r), css::sheet::FillDirection_TO_RIGHT);
  });
}

std::optional<std::string> LoSheet::formula(std::int32_t row, std::int32_t col, bool r1c1) {
  require_live();
  std::optional<std::string> out;
  guarded("无法读取公式", [&] {
    auto cell = sheet_->getCellByPosition(col - 1, row - 1);
    if (cell->getType() != css::table::CellContentType_FORMULA) return;
    auto tokens = Reference<css::sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->getTokens();
    out = fmt::format(
        "={}", to_utf8(book_.parser(r1c1)->printFormula(tokens, cell_address(index(), row, col))));
  });
  return out;
}

std::optional<std::string> LoSheet::formula_r1c1(std::int32_t row, std::int32_t col) {
  return formula(row, col, true);
}

std::optional<std::string> LoSheet::formula_a1(std::int32_t row, std::int32_t col) {
  return formula(row, col, false);
}

std::string LoSheet::text(std::int32_t row, std::int32_t col) {
  require_live();
  std::string out;
  guarded("无法读取单元格", [&] {
    out = to_utf8(
        Reference<css::text::XText>(sheet_->getCellByPosition(col - 1, row - 1), UNO_QUERY_THROW)
            ->getString());
  });
  return out;
}

host::Rect LoSheet::used_range() {
  require_live();
  host::Rect out;
  guarded("无法取得已用区域", [&] {
    auto cursor = sheet_->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    auto a =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    out = {a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1};
  });
  return out;
}

std::pair<std::int32_t, std::int32_t> LoSheet::last_cell() {
  host::Rect u = used_range();
  return {u.bottom, u.right};
}

std::optional<host::Rect> LoSheet::used_part(const host::Rect& r) {
  auto [last_row, last_col] = last_cell();
  host::Rect part = r;
  part.bottom = std::min(part.bottom, last_row);
  part.right = std::min(part.right, last_col);
  if (part.top > part.bottom || part.left > part.right) return std::nullopt;
  return part;
}

void LoSheet::set_comment(std::int32_t row, std::int32_t col, const std::string& text) {
  guarded("无法添加批注", [&] {
    auto notes =
        Reference<css::sheet::XSheetAnnotationsSupplier>(sheet_, UNO_QUERY_THROW)->getAnnotations();
    notes->insertNew(cell_address(index(), row, col), to_ou(text));
  });
}

std::optional<std::string> LoSheet::comment(std::int32_t row, std::int32_t col) {
  std::optional<std::string> out;
  guarded("无法读取批注", [&] {
    Reference<css::sheet::XSheetAnnotationAnchor> anchor(
        sheet_->getCellByPosition(col - 1, row - 1), UNO_QUERY_THROW);
    auto note = anchor->getAnnotation();
    std::string t = to_utf8(Reference<css::text::XSimpleText>(note, UNO_QUERY_THROW)->getString());
    if (!t.empty()) out = t;
  });
  return out;
}

}  // namespace lo_host
