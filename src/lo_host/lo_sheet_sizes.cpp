// Column widths and row heights, set or fitted to the contents.

#include "lo_host/lo_sheet.hpp"

#include <cmath>

#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>

#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

// Column widths: the platform counts characters of the standard font (7 pixels each
// and 5 of padding at 96 dpi); this host counts 1/100 mm.
sal_Int32 width_to_hmm(double chars) {
  double px = chars <= 0 ? 0 : std::floor(chars * 7 + 5 + 0.5);
  return static_cast<sal_Int32>(std::lround(px * 2540.0 / 96.0));
}
double hmm_to_width(sal_Int32 hmm) {
  double px = hmm * 96.0 / 2540.0;
  return px <= 5 ? 0 : std::round((px - 5) / 7 * 100) / 100;
}
double hmm_to_points(sal_Int32 hmm) {
  return std::round(hmm * 72.0 / 2540.0 * 4) / 4;
}

}  // namespace

void LoSheet::autofit_columns(std::int32_t first, std::int32_t last) {
  guarded("无法调整列宽", [&] {
    auto cols = Reference<css::table::XColumnRowRange>(range(host::Rect::columns(first, last)),
                                                       UNO_QUERY_THROW)
                    ->getColumns();
    props(cols)->setPropertyValue("OptimalWidth", Any(true));
  });
}

void LoSheet::autofit_rows(std::int32_t first, std::int32_t last) {
  guarded("无法调整行高", [&] {
    auto rows = Reference<css::table::XColumnRowRange>(range(host::Rect::rows(first, last)),
                                                       UNO_QUERY_THROW)
                    ->getRows();
    // Rows are measured only while the workbook allows it, which a command working
    // with the screen off does not (see set_quick_edits): here it asks for it.
    Props doc = props(book_.doc());
    const bool allowed = get(doc, "IsAdjustHeightEnabled", true);
    if (!allowed) doc->setPropertyValue("IsAdjustHeightEnabled", Any(true));
    props(rows)->setPropertyValue("OptimalHeight", Any(true));
    if (!allowed) doc->setPropertyValue("IsAdjustHeightEnabled", Any(false));
  });
}

double LoSheet::column_width(std::int32_t col) {
  return hmm_to_width(guarded_get<sal_Int32>(
      "无法读取列宽", [&] { return column_props(sheet_, col); }, "Width"));
}

void LoSheet::set_column_width(std::int32_t col, double width) {
  guarded_set(
      "无法设置列宽", [&] { return column_props(sheet_, col); }, "Width", Any(width_to_hmm(width)));
}

double LoSheet::row_height(std::int32_t row) {
  return hmm_to_points(guarded_get<sal_Int32>(
      "无法读取行高", [&] { return row_props(sheet_, row); }, "Height"));
}

void LoSheet::set_row_height(std::int32_t row, double height) {
  guarded_set(
      "无法设置行高", [&] { return row_props(sheet_, row); }, "Height", Any(points_to_hmm(height)));
}

}  // namespace lo_host
