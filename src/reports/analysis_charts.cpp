#include "reports/analysis_charts.hpp"

#include <algorithm>
#include <vector>

#include "host/value.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = 5;
constexpr std::int32_t kClassColumn = 2;    // B
constexpr std::int32_t kAverageColumn = 5;  // E
constexpr std::int32_t kCountColumn = 8;    // H
constexpr std::int32_t kChartColumn = 20;   // T: one column clear of the table (A to R)
// Within the printable width of a landscape page, so a chart never prints split.
constexpr double kMaxChartWidth = 680;

struct Block {
  std::int32_t first, last;  // class rows
  std::int32_t closing;      // 0 when the block has no closing row
  std::vector<std::string> classes;
  std::string subject;
};

// Class rows (class name in B) up to a closing row (B blank, someone counted).
std::vector<Block> blocks_of(host::Sheet& s) {
  std::vector<Block> out;
  const std::int32_t last = s.used_range().bottom;
  if (last < kFirstRow) return out;
  const host::Grid g = s.values({kFirstRow, 1, last, kCountColumn});
  Block b{0, 0, 0, {}, {}};
  for (std::int32_t i = 0; i < g.rows; ++i) {
    const std::int32_t row = kFirstRow + i;
    const host::Value& cls = g.at(i, kClassColumn - 1);
    if (!cls.is_empty_cell()) {
      if (b.classes.empty()) b.first = row;
      b.last = row;
      b.classes.push_back(cls.as_text());
      if (b.subject.empty()) b.subject = g.at(i, 0).as_text();
      continue;
    }
    if (!b.classes.empty() && !g.at(i, kCountColumn - 1).is_empty_cell()) b.closing = row;
    if (!b.classes.empty()) out.push_back(b);
    b = Block{0, 0, 0, {}, {}};
  }
  if (!b.classes.empty()) out.push_back(b);
  return out;
}

host::Rect column_cells(std::int32_t col, std::int32_t first, std::int32_t last) {
  return {first, col, last, col};
}

}  // namespace

std::optional<host::ChartSpec> subject_average_chart(host::Sheet& s, const std::string& subject,
                                                     const std::string& scope_word) {
  const std::vector<Block> blocks = blocks_of(s);
  if (blocks.empty()) return std::nullopt;
  const Block& b = blocks.front();
  const std::int32_t end = b.closing ? b.closing : b.last;
  host::ChartSeries bars;
  bars.name = "平均分";
  bars.categories = column_cells(kClassColumn, b.first, end);
  bars.values = column_cells(kAverageColumn, b.first, end);
  if (b.closing) {
    bars.reference_point = b.closing - b.first;
    bars.reference_label = scope_word + "平均 " + s.value(b.closing, kAverageColumn).as_text();
  }
  host::ChartSpec chart;
  chart.title = subject + "各班平均分";
  chart.category_axis_title = "班级";
  chart.value_axis_title = "平均分";
  chart.series.push_back(bars);
  chart.row = 3;
  chart.col = kChartColumn;
  const auto points = static_cast<double>(end - b.first + 1);
  chart.width = std::clamp(140.0 + 48.0 * points, 360.0, kMaxChartWidth);
  chart.height = 270;
  chart.data_labels = true;
  return chart;
}

std::optional<host::ChartSpec> unit_average_chart(host::Sheet& s) {
  const std::vector<Block> blocks = blocks_of(s);
  if (blocks.empty()) return std::nullopt;
  // The bars of a subject stand over the classes of the block with the most classes:
  // a subject that lacks a class (no results there) has no series, whichever subject
  // of the list it is.
  const Block& first = *std::max_element(
      blocks.begin(), blocks.end(),
      [](const Block& a, const Block& b) { return a.classes.size() < b.classes.size(); });
  host::ChartSpec chart;
  chart.title = "各班各科平均分";
  chart.category_axis_title = "班级";
  chart.value_axis_title = "平均分";
  for (const Block& b : blocks) {
    if (b.classes != first.classes) continue;
    host::ChartSeries series;
    series.name = b.subject;
    series.categories = column_cells(kClassColumn, first.first, first.last);
    series.values = column_cells(kAverageColumn, b.first, b.last);
    chart.series.push_back(series);
  }
  chart.row = 3;
  chart.col = kChartColumn;
  const auto bars = static_cast<double>(first.classes.size() * chart.series.size());
  chart.width = std::clamp(160.0 + 18.0 * bars, 420.0, kMaxChartWidth);
  chart.height = 300;
  return chart;
}

}  // namespace reports
