#include "fileio/xlsx_chart_writer.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "fileio/safe_save.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kDefaultWidthPx = 480, kDefaultHeightPx = 288;  // the library's chart size
constexpr lxw_color_t kReferenceColour = 0xED7D31;               // orange beside the blue bars

lxw_row_t row0(std::int32_t row) {
  return static_cast<lxw_row_t>(row - 1);
}
constexpr double kUprightLabelSize = 8;

lxw_col_t col0(std::int32_t col) {
  return static_cast<lxw_col_t>(col - 1);
}

void check(lxw_error e, const char* what) {
  if (e != LXW_NO_ERROR) throw SaveError(std::string(what) + "（" + lxw_strerror(e) + "）");
}

void write_series(lxw_chart* chart, const engine::ChartSeries& s, const std::string& sheet,
                  bool labels, lxw_chart_font* label_font) {
  lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
  if (!series) throw SaveError("无法写入图表的数据系列");
  chart_series_set_categories(series, sheet.c_str(), row0(s.categories.top),
                              col0(s.categories.left), row0(s.categories.bottom),
                              col0(s.categories.right));
  chart_series_set_values(series, sheet.c_str(), row0(s.values.top), col0(s.values.left),
                          row0(s.values.bottom), col0(s.values.right));
  if (!s.name.empty()) chart_series_set_name(series, plain_xml_text(s.name).c_str());
  if (labels) chart_series_set_labels(series);
  if (labels && label_font) chart_series_set_labels_font(series, label_font);

  const auto points = static_cast<std::int64_t>(s.values.size());
  if (s.reference_point < 0 || s.reference_point >= points) return;
  // Every point before the reference one keeps the series' look.
  lxw_chart_fill fill{};
  fill.color = kReferenceColour;
  std::vector<lxw_chart_point> plain(static_cast<std::size_t>(s.reference_point) + 1);
  plain.back().fill = &fill;
  std::vector<lxw_chart_point*> list;
  for (auto& p : plain) list.push_back(&p);
  list.push_back(nullptr);
  check(chart_series_set_points(series, list.data()), "无法写入图表的数据点");
  if (s.reference_label.empty()) return;
  if (!labels) chart_series_set_labels(series);
  std::string text = plain_xml_text(s.reference_label);
  std::vector<lxw_chart_data_label> custom(static_cast<std::size_t>(s.reference_point) + 1);
  custom.back().value = text.data();
  custom.back().font = label_font;
  std::vector<lxw_chart_data_label*> label_list;
  for (auto& l : custom) label_list.push_back(&l);
  label_list.push_back(nullptr);
  check(chart_series_set_labels_custom(series, label_list.data()), "无法写入图表的数据标签");
}

}  // namespace

void write_charts(lxw_workbook* book, lxw_worksheet* ws, const engine::Sheet& sheet) {
  for (const engine::Chart& c : sheet.charts) {
    if (c.series.empty()) continue;
    lxw_chart* chart = workbook_add_chart(book, LXW_CHART_COLUMN);
    if (!chart) throw SaveError("无法写入图表");
    // Upright: category names read bottom to top, values too, each name shown, in a
    // size that leaves each its own room beside the next.
    lxw_chart_font upright{};
    upright.rotation = -90;
    upright.size = kUprightLabelSize;
    lxw_chart_font* label_font = c.upright_labels ? &upright : nullptr;
    for (const engine::ChartSeries& s : c.series)
      write_series(chart, s, sheet.name(), c.data_labels, label_font);
    if (c.upright_labels) {
      chart_axis_set_num_font(chart->x_axis, &upright);
      chart_axis_set_interval_unit(chart->x_axis, 1);
    }
    if (!c.title.empty()) chart_title_set_name(chart, plain_xml_text(c.title).c_str());
    if (!c.category_axis_title.empty())
      chart_axis_set_name(chart->x_axis, plain_xml_text(c.category_axis_title).c_str());
    if (!c.value_axis_title.empty())
      chart_axis_set_name(chart->y_axis, plain_xml_text(c.value_axis_title).c_str());
    chart_legend_set_position(chart, c.legend ? LXW_CHART_LEGEND_BOTTOM : LXW_CHART_LEGEND_NONE);
    lxw_chart_options opt{};
    opt.x_scale = std::max(0.1, c.width * kPixelsPerPoint / kDefaultWidthPx);
    opt.y_scale = std::max(0.1, c.height * kPixelsPerPoint / kDefaultHeightPx);
    std::string alt = plain_xml_text(c.title);
    opt.description = alt.empty() ? nullptr : alt.data();
    check(worksheet_insert_chart_opt(ws, row0(c.anchor.row), col0(c.anchor.col), chart, &opt),
          "无法放置图表");
  }
}

}  // namespace fileio
