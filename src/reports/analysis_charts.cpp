#include "reports/analysis_charts.hpp"

#include <algorithm>
#include <vector>

#include "cell_text/a1.hpp"
#include "host/value.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = 5;
constexpr std::int32_t kClassColumn = 2;    // B
constexpr std::int32_t kAverageColumn = 5;  // E
constexpr std::int32_t kCountColumn = 8;    // H
constexpr std::int32_t kChartColumn = 20;   // T: one column clear of the table (A to R)
constexpr std::int32_t kChartTableRow = 4;  // the unit chart's table: its heading row
// Within the printable width of a landscape page, so a chart never prints split.
constexpr double kMaxChartWidth = 680;
constexpr double kSubjectChartHeight = 270;
constexpr double kShortestChart = 0.7;  // of its height, a chart that keeps its page
// More bars than this and their labels, side by side, run into each other.
constexpr std::int32_t kLevelLabelPoints = 16;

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

// Places `chart` under the table that ends in row `last`, as wide as the table prints
// (never wider, or the page would take a column of pages more), `height` high or a little
// lower to stay on the table's last page. A chart that would not fit there begins a page of
// its own: a chart is never cut by a page break.
void place_below_table(host::Sheet& s, host::ChartSpec& chart, std::int32_t last, double height) {
  host::PageSetup page = s.page_setup();
  const double scale = page.zoom / 100.0;
  chart.row = last + 2;
  chart.col = 1;
  // Programs print a width unit at 5.25 to 5.6 points: the narrower one bounds it, and
  // the chart stops short of the next column, which would be printed with it.
  constexpr double kNarrowestPrint = 5.25 / 5.6 * 0.98;
  chart.width = std::min(report_util::printable_width(page) / scale,
                         report_util::printed_width(s, s.used_range().right) * kNarrowestPrint);
  chart.height = height;
  // Rows down the pages as they print: the title rows repeat above each later page.
  const double room = report_util::printable_height(page) / scale;
  double titles = 0;
  if (auto rows = cell_text::parse_a1(page.print_title_rows))
    for (std::int32_t r = rows->top; r <= rows->bottom; ++r) titles += s.row_height(r);
  double used = 0;
  for (std::int32_t r = 1; r < chart.row; ++r) {
    const double h = s.row_height(r);
    if (used + h > room) used = titles;
    used += h;
  }
  // A little lower still fits where the table leaves most of the room it needs. The
  // page prints whole rows: the row under the chart's foot must fit too.
  const double left = room * 0.97 - used - 2 * s.row_height(chart.row);
  if (left >= kShortestChart * height) {
    chart.height = std::min(height, left);
    return;
  }
  page.row_breaks.push_back(chart.row);
  s.set_page_setup(page);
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
    bars.reference_label = scope_word + "平均 " + s.text(b.closing, kAverageColumn);
    // The unit's bar is named on the axis as its row is in the table.
    s.set_value(b.closing, kClassColumn, scope_word + "平均");
  }
  host::ChartSpec chart;
  chart.title = subject + "各班平均分";
  chart.category_axis_title = "班级";
  chart.value_axis_title = "平均分";
  chart.series.push_back(bars);
  const auto points = static_cast<std::int32_t>(end - b.first + 1);
  chart.data_labels = true;
  chart.upright_labels = points > kLevelLabelPoints;
  place_below_table(s, chart, end, kSubjectChartHeight);
  return chart;
}

std::optional<host::ChartSpec> unit_average_chart(host::Sheet& s) {
  const std::vector<Block> blocks = blocks_of(s);
  if (blocks.empty()) return std::nullopt;
  // Every class of any block, in the order the blocks list them (the class list's).
  std::vector<std::string> classes;
  for (const Block& b : blocks) {
    auto at = classes.begin();
    for (const std::string& c : b.classes) {
      auto found = std::find(classes.begin(), classes.end(), c);
      at = found != classes.end() ? found + 1 : classes.insert(at, c) + 1;
    }
  }
  // The chart's own table: classes down, a column of averages per subject, each a
  // reference to the analysis (blank where a class has no result for the subject).
  const auto n = static_cast<std::int32_t>(classes.size());
  const auto k = static_cast<std::int32_t>(blocks.size());
  host::Grid table{n + 1, k + 1, {}};
  table.cells.emplace_back(std::string("班级"));
  for (const Block& b : blocks) table.cells.emplace_back(b.subject);
  for (const std::string& c : classes) {
    table.cells.emplace_back(c);
    for (const Block& b : blocks) {
      auto found = std::find(b.classes.begin(), b.classes.end(), c);
      if (found == b.classes.end()) {
        table.cells.emplace_back();
        continue;
      }
      const auto row = b.first + static_cast<std::int32_t>(found - b.classes.begin());
      table.cells.emplace_back("=" + host::column_name(kAverageColumn) + std::to_string(row));
    }
  }
  const host::Rect area{kChartTableRow, kChartColumn, kChartTableRow + n, kChartColumn + k};
  s.set_values(area, table);
  s.set_number_format({area.top + 1, area.left + 1, area.bottom, area.right},
                      s.format(kFirstRow, kAverageColumn).number_format);
  s.set_column_width(kChartColumn, s.column_width(kClassColumn));
  for (std::int32_t c = area.left + 1; c <= area.right; ++c)
    s.set_column_width(c, s.column_width(kAverageColumn));
  // In the analysis's own look: 宋体 10, centred, the heading bold.
  host::FontChange font;
  font.name = s.format(kFirstRow, kClassColumn).font.name;
  font.size = s.format(kFirstRow, kClassColumn).font.size;
  font.bold = false;
  s.set_font(area, font);
  font.bold = true;
  s.set_font({area.top, area.left, area.top, area.right}, font);
  host::AlignmentChange centred;
  centred.horizontal = host::HAlign::Center;
  centred.vertical = host::VAlign::Center;
  s.set_alignment(area, centred);
  s.select_range(area);
  report_util::MyFunction().TableLine();
  // A long class name wraps as it does in the analysis.
  report_util::fit_columns(s, {area.top + 1, kChartColumn, area.bottom, kChartColumn},
                           s.column_width(kChartColumn));

  host::ChartSpec chart;
  chart.title = "各班各科平均分";
  chart.category_axis_title = "班级";
  chart.value_axis_title = "平均分";
  chart.legend = true;
  for (std::int32_t j = 0; j < k; ++j) {
    host::ChartSeries series;
    series.name = blocks[static_cast<std::size_t>(j)].subject;
    series.categories = column_cells(kChartColumn, area.top + 1, area.bottom);
    series.values = column_cells(kChartColumn + 1 + j, area.top + 1, area.bottom);
    chart.series.push_back(series);
  }
  chart.upright_labels = n > kLevelLabelPoints;
  chart.row = area.bottom + 2;
  chart.col = kChartColumn;
  const auto bars = static_cast<double>(n * k);
  chart.width = std::clamp(160.0 + 18.0 * bars, 420.0, kMaxChartWidth);
  chart.height = 300;
  return chart;
}

}  // namespace reports
