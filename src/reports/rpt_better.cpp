#include "reports/rpt_better.hpp"

#include <string>
#include <vector>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"
#include "reports/top_students.hpp"
#include "workbook/model.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = prepare::kAllStudentFirstRow;
constexpr std::int32_t kHeadingRow = prepare::kAllStudentHeadingRow;
constexpr int kFirstBandNumber = 11;  // two digits: the labels lose two characters
constexpr std::size_t kBandNumberChars = 2;
constexpr const char* kTitleFont = "华文中宋";

// Name, total and rank of every student row, for the band passes.

// The counting pivot's table (caption row, heading row, band rows in the pivot's own
// order, grand-total row) as the band statistics: the heading row, the bands that
// have students in the order of the limits with their running numbers removed, and
// the grand-total row with its caption and sums as the pivot gave them.
host::Grid band_table(const host::Grid& pivot, const std::vector<std::string>& band_labels) {
  host::Grid out{pivot.rows - 1, pivot.cols, {}};
  auto copy_row = [&](std::int32_t from) {
    for (std::int32_t c = 0; c < pivot.cols; ++c) out.cells.push_back(pivot.at(from, c));
  };
  copy_row(1);
  for (const std::string& label : band_labels) {
    for (std::int32_t r = 2; r + 1 < pivot.rows; ++r) {
      if (pivot.at(r, 0).as_text() != label) continue;
      copy_row(r);
      out.cells[out.cells.size() - static_cast<std::size_t>(pivot.cols)] =
          host::Value(label.substr(kBandNumberChars));
    }
  }
  copy_row(pivot.rows - 1);
  return out;
}

void set_title_font(host::Sheet& s, std::int32_t row, std::int32_t col, double size) {
  host::FontChange f;
  f.name = kTitleFont;
  f.size = size;
  f.bold = true;
  s.set_font(host::Rect::cell(row, col), f);
}

}  // namespace

void clsRptBetter::RptBetter() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet});
  const TopStandard standard = read_top_standard(model);
  const std::string unit = model.setting_text(workbook::cell::kUnitName);
  const std::string exam = model.setting_text(workbook::cell::kExamName);
  if (const std::string problem = standard_problem(standard); !problem.empty()) {
    tell_no_top_student(app, exam, standard, problem);
    return;
  }
  app.set_screen_updating(false);
  if (!prepare::clsCopyTogether().collect()) {
    app.set_screen_updating(true);
    return;
  }

  report_util::MyFunction util;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  table.select();
  const std::int32_t w = table.used_range().right;  // the unit-wide rank column
  const bool print = model.print_switch(workbook::ReportColumn::Better);
  const std::int32_t last = util.TotalRow().to_int32();

  const TopMarks marks =
      mark_top_students(standard, name_total_rank(table, kFirstRow, last, w), kFirstBandNumber);
  if (marks.picked == 0) {
    prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet});
    model.settings().select();
    app.set_screen_updating(true);
    tell_no_top_student(app, exam, standard, "");
    return;
  }

  // Label column; the students who reached no band go.
  table.set_values({kFirstRow, w + 1, last, w + 1}, mark_column(marks));
  table.set_value(kHeadingRow, w + 1, marks.heading);
  std::int16_t label_col = static_cast<std::int16_t>(w + 1), from_row = kFirstRow;
  util.DelEmptyRow(label_col, from_row);
  const std::int32_t e = kFirstRow + marks.picked - 1;  // last roster row

  // Running number in total order.
  table.set_value(kFirstRow, 1, 1);
  table.data_series({kFirstRow, 1, e, 1}, true, 1, marks.picked);
  util.FontHVcenter();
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
  const std::int32_t stats_top = e + 4;
  const host::Rect stats{stats_top, 1, stats_top + bands.rows - 1, bands.cols};
  table.set_values(stats, bands);
  table.select_range(stats);
  util.TableLine();
  // The band labels get their column's width (the running numbers are narrower);
  // class names wider than the roster's score columns wrap, whole and readable,
  // instead of shrinking, so the roster stays as narrow as it was.
  table.autofit_columns(1, 1);
  host::AlignmentChange wrap;
  wrap.wrap = true;
  wrap.shrink_to_fit = false;
  table.set_alignment({stats.top, 2, stats.top, stats.right}, wrap);
  table.clear_contents({1, w + 1, e + 1, w + 1});
  const host::Rect used = table.used_range();

  table.set_value(e + 3, 4, "优秀学生分段统计表");
  host::AlignmentChange no_shrink;
  no_shrink.shrink_to_fit = false;
  table.set_alignment(host::Rect::cell(e + 3, 4), no_shrink);
  set_title_font(table, e + 3, 4, 14);

  const std::string title = unit + exam + "优秀学生名册";
  table.set_value(1, 1, title);
  set_title_font(table, 1, 1, 16);
  host::AlignmentChange across;
  across.horizontal = host::HAlign::CenterAcrossSelection;
  table.set_alignment({1, 1, 1, w}, across);
  table.autofit_rows(1, used.bottom);

  std::string path = util.MyPreDir().to_text() + title + "（按" + standard.kind_text + "）";
  util.ReportSaveAs(path);
  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Portrait;
  page.print_title_rows = "$1:$2";
  sheet.set_page_setup(page);
  report_util::fit_page_width(sheet, sheet.used_range().right);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  if (print) report.print_selected(1, true);
  report.close();

  prepare::remove_working_sheets(app, book, {pivot_name.c_str(), prepare::kAllStudentSheet});
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace reports
