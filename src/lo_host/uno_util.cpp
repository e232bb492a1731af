#include "lo_host/uno_util.hpp"

#include <algorithm>
#include <cmath>

#include <com/sun/star/sheet/FillDateMode.hpp>
#include <com/sun/star/sheet/FillMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <rtl/strbuf.hxx>

namespace lo_host {

OUString to_ou(const std::string& utf8) {
  return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

std::string to_utf8(const OUString& s) {
  rtl::OString o = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<std::size_t>(o.getLength()));
}

css::uno::Any to_any(const host::Value& v) {
  if (v.is_number()) return css::uno::Any(v.number());
  if (v.is_text()) return css::uno::Any(to_ou(v.text()));
  if (v.is_bool()) return css::uno::Any(v.boolean_value() ? 1.0 : 0.0);
  if (v.is_error()) return css::uno::Any(to_ou(v.error_text()));
  // An empty text clears the cell; a void would be taken for #N/A.
  return css::uno::Any(OUString());
}

host::Value to_value(const css::uno::Any& a) {
  double d = 0;
  if (a >>= d) return host::Value(d);
  OUString s;
  if (a >>= s) {
    if (s.isEmpty()) return host::Value();
    return host::Value(to_utf8(s));
  }
  bool b = false;
  if (a >>= b) return host::Value::boolean(b);
  return host::Value();
}

css::table::CellRangeAddress to_address(const host::Rect& r, sal_Int16 sheet) {
  css::table::CellRangeAddress a;
  a.Sheet = sheet;
  a.StartColumn = r.left - 1;
  a.StartRow = r.top - 1;
  a.EndColumn = r.right - 1;
  a.EndRow = r.bottom - 1;
  return a;
}

sal_Int32 points_to_hmm(double points) {
  return static_cast<sal_Int32>(std::lround(points * 2540.0 / 72.0));
}

css::table::CellAddress cell_address(sal_Int16 sheet, std::int32_t row, std::int32_t col) {
  css::table::CellAddress a;
  a.Sheet = sheet;
  a.Column = col - 1;
  a.Row = row - 1;
  return a;
}

Sequence<css::sheet::FormulaToken> parse_formula(
    const Reference<css::sheet::XFormulaParser>& parser, const std::string& formula,
    const css::table::CellAddress& at) {
  const std::string body = !formula.empty() && formula[0] == '=' ? formula.substr(1) : formula;
  return parser->parseFormula(to_ou(body), at);
}

sal_Int16 sheet_index(const Reference<css::sheet::XSpreadsheet>& sheet) {
  return Reference<css::sheet::XCellRangeAddressable>(sheet, UNO_QUERY_THROW)
      ->getRangeAddress()
      .Sheet;
}

host::Rect clamp_to_sheet(const Reference<css::sheet::XSpreadsheet>& sheet, const host::Rect& r) {
  auto whole =
      Reference<css::sheet::XCellRangeAddressable>(sheet, UNO_QUERY_THROW)->getRangeAddress();
  host::Rect c = r;
  c.right = std::min(c.right, whole.EndColumn + 1);
  c.bottom = std::min(c.bottom, whole.EndRow + 1);
  if (c.top < 1 || c.left < 1 || c.top > c.bottom || c.left > c.right)
    throw host::HostError("区域超出工作表：" + host::address_of(r));
  return c;
}

Reference<css::table::XCellRange> sheet_range(const Reference<css::sheet::XSpreadsheet>& sheet,
                                              const host::Rect& r) {
  host::Rect c = clamp_to_sheet(sheet, r);
  Reference<css::table::XCellRange> out;
  guarded("无法取得区域 " + host::address_of(r), [&] {
    out = sheet->getCellRangeByPosition(c.left - 1, c.top - 1, c.right - 1, c.bottom - 1);
  });
  return out;
}

void fill_copies(const Reference<css::table::XCellRange>& range, css::sheet::FillDirection d) {
  Reference<css::sheet::XCellSeries>(range, UNO_QUERY_THROW)
      ->fillSeries(d, css::sheet::FillMode_SIMPLE, css::sheet::FillDateMode_FILL_DATE_DAY, 0, 0);
}

Props props(const Reference<css::uno::XInterface>& x) {
  return Props(x, UNO_QUERY_THROW);
}

Props column_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t col) {
  auto cols = Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getColumns();
  return props(cols->getByIndex(col - 1).get<Reference<css::uno::XInterface>>());
}

Props row_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t row) {
  auto rows = Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getRows();
  return props(rows->getByIndex(row - 1).get<Reference<css::uno::XInterface>>());
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
  return css::beans::PropertyValue(OUString::createFromAscii(name), 0, value,
                                   css::beans::PropertyState_DIRECT_VALUE);
}

void rethrow_as_host_error(const std::string& what, const css::uno::Exception& e) {
  std::string message = to_utf8(e.Message);
  throw host::HostError(what + (message.empty() ? "" : "：" + message));
}

void guarded(const std::string& what, const std::function<void()>& f) {
  try {
    f();
  } catch (const css::uno::Exception& e) {
    rethrow_as_host_error(what, e);
  }
}

void guarded_set(const std::string& what, const std::function<Props()>& of, const char* name,
                 const Any& value) {
  guarded(what, [&] { of()->setPropertyValue(OUString::createFromAscii(name), value); });
}

}  // namespace lo_host
