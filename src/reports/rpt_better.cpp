#include "reports/rpt_better.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "reports/title_font.hpp"
#include "reports/top_student_run.hpp"
#include "workbook/model.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = prepare::kAllStudentFirstRow;
constexpr std::int32_t kHeadingRow = prepare::kAllStudentHeadingRow;
constexpr int kFirstBandNumber = 11;  // two digits: the labels lose two characters
constexpr std::size_t kBandNumberChars = 2;

// The counting pivot's table (caption row, heading row, band rows in the pivot's own
// order, grand-total row) as the band statistics: the heading row, every band that is
// set in the order of the limits with its running number removed and 0 where nobody
// reached it (the pivot has no row for such a band and leaves its cells blank), and
// the grand-total row with its caption and sums as the pivot gave them.
host::Grid band_table(const host::Grid& pivot, const std::vector<std::string>& band_labels) {
  host::Grid out{static_cast<std::int32_t>(band_labels.size()) + 2, pivot.cols, {}};
  auto copy_row = [&](std::int32_t from) {
    for (std::int32_t c = 0; c < pivot.cols; ++c) out.cells.push_back(pivot.at(from, c));
  };
  copy_row(1);
  for (const std::string& label : band_labels) {
    std::int32_t found = 0;
    for (std::int32_t r = 2; r + 1 < pivot.rows && !found; ++r)
      if (pivot.at(r, 0).as_text() == label) found = r;
    out.cells.emplace_back(label.substr(kBandNumberChars));
    for (std::int32_t c = 1; c < pivot.cols; ++c) {
      const host::Value count = found ? pivot.at(found, c) : host::Value();
      out.cells.push_back(count.is_empty() ? host::Value(0) : count);
    }
  }
  copy_row(pivot.rows - 1);
  return out;
}

std::string roster_title(const TopStudentTable& t) {
  return t.unit + t.exam + "优秀学生名册";
}

// The file name carries the kind of the limits: a score-line and a rank roster of one
// exam are two files.
std::vector<std::string> roster_files(const TopStudentTable& t) {
  return {roster_title(t) + "（按" + t.standard.kind_text + "）"};
}

// The band table cut into blocks at most `width` columns wide, to stand one under the
// other: each block keeps the label column and the next columns of classes (the last
// one the totals), so that many classes never make the page wider than the roster.
std::vector<host::Grid> band_blocks(const host::Grid& bands, std::int32_t width) {
  std::vector<host::Grid> out;
  const std::int32_t per_block = std::max<std::int32_t>(1, width - 1);
  for (std::int32_t from = 1; from < bands.cols; from += per_block) {
    const std::int32_t cols = std::min(per_block, bands.cols - from);
    host::Grid block{bands.rows, cols + 1, {}};
    for (std::int32_t r = 0; r < bands.rows; ++r) {
      block.cells.push_back(bands.at(r, 0));
      for (std::int32_t c = from; c < from + cols; ++c) block.cells.push_back(bands.at(r, c));
    }
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace

void clsRptBetter::RptBetter() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  report_util::MyFunction util;
  std::optional<TopStudentTable> top =
      mark_top_student_table(app, model, util, kFirstBandNumber, roster_files);
  if (!top) return;
  const TopMarks& marks = top->marks;
  const std::int32_t w = top->w;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  const bool print = model.print_switch(workbook::ReportColumn::Better);

  // The band labels stand in column w + 1 for the pivot; the roster ends in row e.
  const std::int32_t e = top->last_top;

  // Running number in total order.
  table.set_value(kFirstRow, 1, 1);
  table.data_series({kFirstRow, 1, e, 1}, true, 1, marks.picked);
  util.FontHVcenter();
  report_util::uniform_decimals(table, {kFirstRow, 1, e, w});
  // Widths fit the roster, so that it stays one page wide.
  table.autofit_columns(1, w);
  table.select_range({kHeadingRow, 1, e, w});
  util.TableLine();

  // Band statistics from the counting pivot over the roster and its labels.
  host::PivotTableSpec spec;
  spec.source_sheet = prepare::kAllStudentSheet;
  spec.source = {kHeadingRow, 1, e, w + 1};
  spec.row_field = marks.heading;
  spec.column_field = table.value(kHeadingRow, 2).as_text();  // "班级"
  spec.data_field = table.value(kHeadingRow, 3).as_text();    // "姓名"
  host::Rect pivot_rect;
  host::Sheet& pivot_sheet = book.add_pivot_table(spec, pivot_rect);
  const std::string pivot_name = pivot_sheet.name();
  const host::Grid bands = band_table(pivot_sheet.values(pivot_rect), marks.band_labels);

  table.select();
  // The band labels get their column's width (the running numbers are narrower);
  // class names wider than the roster's score columns wrap, whole and readable,
  // instead of shrinking, so the roster stays as narrow as it was.
  host::AlignmentChange wrap;
  wrap.wrap = true;
  wrap.shrink_to_fit = false;
  std::int32_t block_top = e + 4;
  for (const host::Grid& block : band_blocks(bands, w)) {
    const host::Rect stats{block_top, 1, block_top + block.rows - 1, block.cols};
    table.set_values(stats, block);
    table.select_range(stats);
    util.TableLine();
    table.set_alignment({stats.top, 2, stats.top, stats.right}, wrap);
    block_top = stats.bottom + 2;
  }
  table.autofit_columns(1, 1);
  table.clear_contents({1, w + 1, e + 1, w + 1});
  const host::Rect used = table.used_range();

  table.set_value(e + 3, 4, "优秀学生分段统计表");
  host::AlignmentChange no_shrink;
  no_shrink.shrink_to_fit = false;
  table.set_alignment(host::Rect::cell(e + 3, 4), no_shrink);
  set_title_font(table, e + 3, 4, 14);

  const std::string title = roster_title(*top);
  table.set_value(1, 1, title);
  set_title_font(table, 1, 1, 16);
  host::AlignmentChange across;
  across.horizontal = host::HAlign::CenterAcrossSelection;
  table.set_alignment({1, 1, 1, w}, across);
  table.autofit_rows(1, used.bottom);

  save_top_student_report(util, app, util.MyPreDir().to_text() + roster_files(*top).front(),
                          host::Orientation::Portrait, "$1:$2", print);

  prepare::end_report_run(app, model, {pivot_name.c_str(), prepare::kAllStudentSheet});
}

}  // namespace reports
