#include "reports/rpt_btr_contrast.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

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
constexpr std::int32_t kFirstSubject = 4;  // D
constexpr const char* kTitleFont = "华文中宋";
constexpr double kComparisonWidth = 4.5;  // two characters of a heading line

// A score in the comparisons: a number, or 0 for a missing score (blank, or a text
// such as "缺考" keyed in its place).
double score_of(const host::Value& v) {
  return v.is_number() ? v.number() : 0;
}

void save_report(report_util::MyFunction& util, host::Application& app, std::string path,
                 const char* title_rows, bool print) {
  util.ReportSaveAs(path);
  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Landscape;
  page.print_title_rows = title_rows;
  sheet.set_page_setup(page);
  report_util::fit_page_width(sheet, sheet.used_range().right);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  if (print) report.print_selected(1, true);
  report.close();
}

}  // namespace

void clsRptBtrContrast::RptBtrContrast() {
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
  const bool print = model.print_switch(workbook::ReportColumn::BtrContrast);
  const std::int32_t last = util.TotalRow().to_int32();

  const TopMarks marks = mark_top_students(standard, name_total_rank(table, kFirstRow, last, w), 1);
  if (marks.picked == 0) {
    prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet});
    model.settings().select();
    app.set_screen_updating(true);
    tell_no_top_student(app, exam, standard, "");
    return;
  }

  // Only the top students stay; the mark column was a working device.
  table.set_values({kFirstRow, w + 1, last, w + 1}, mark_column(marks));
  table.set_value(kHeadingRow, w + 1, marks.heading);
  std::int16_t mark_col = static_cast<std::int16_t>(w + 1), from_row = kFirstRow;
  util.DelEmptyRow(mark_col, from_row);
  table.remove(host::Rect::columns(w + 1, w + 1), host::Shift::Left);
  const std::int32_t e = kFirstRow + marks.picked - 1;  // last top student
  const std::int32_t r = e + 1;                         // the "最高分" row

  table.set_value(kFirstRow, 1, 1);
  table.data_series({kFirstRow, 1, e, 1}, true, 1, marks.picked);

  // Best and rounded average of the top students under every subject, the total and
  // the average, frozen into values.
  table.set_value(r, 3, "最高分");
  table.set_value(r + 1, 3, "平均分");
  table.set_formula_r1c1({r, kFirstSubject, r, w - 1},
                         fmt::format("=MAX(R{}C:R{}C)", kFirstRow, e));
  table.set_formula_r1c1({r + 1, kFirstSubject, r + 1, w - 1},
                         fmt::format("=ROUND(AVERAGE(R{}C:R{}C),0)", kFirstRow, e));
  table.copy({r, kFirstSubject, r + 1, w});
  table.paste(r, kFirstSubject, host::PasteKind::Values);
  app.clear_cut_copy_mode();

  // A subject in which no top student has a score goes with its column.
  std::int32_t last_subject = w - 3;
  for (std::int32_t c = w - 3; c >= kFirstSubject; --c) {
    if (!table.value(r, c).is_empty_cell()) continue;
    table.remove(host::Rect::columns(c, c), host::Shift::Left);
    --last_subject;
  }

  // Two comparison columns after each remaining subject, right to left.
  for (std::int32_t c = last_subject; c >= kFirstSubject; --c) {
    table.insert(host::Rect::columns(c + 1, c + 2), host::Shift::Right);
    const host::Grid scores = table.values({kFirstRow, c, r + 1, c});
    const double best = score_of(scores.at(scores.rows - 2, 0));
    const double mean = score_of(scores.at(scores.rows - 1, 0));
    host::Grid gaps{marks.picked, 2, {}};
    for (std::int32_t k = 0; k < marks.picked; ++k) {
      const double s = score_of(scores.at(k, 0));
      gaps.cells.emplace_back(shown_value(s - best));
      gaps.cells.emplace_back(shown_value(s - mean));
    }
    table.set_values({kFirstRow, c + 1, e, c + 2}, gaps);
  }
  const std::int32_t width = table.used_range().right;

  util.FontHVcenter();
  // The comparison columns are as wide as their numbers, their headings on two
  // lines, so that the table is no wider than it needs to be.
  table.autofit_columns(1, width);
  host::AlignmentChange wrap;
  wrap.wrap = true;
  wrap.shrink_to_fit = false;
  for (std::int32_t c = kFirstSubject; c < width - 3; c += 3) {
    for (std::int32_t k = 1; k <= 2; ++k) {
      table.set_value(kHeadingRow, c + k, k == 1 ? "与最高比" : "与平均比");
      table.set_alignment(host::Rect::cell(kHeadingRow, c + k), wrap);
      table.set_column_width(c + k, std::max(table.column_width(c + k), kComparisonWidth));
    }
  }
  table.select_range({kHeadingRow, 1, e, width});
  util.TableLine();
  const std::string title = unit + exam + "优生横向分析报表";
  table.set_value(1, 1, title);
  host::FontChange title_font;
  title_font.name = kTitleFont;
  title_font.size = 16;
  title_font.bold = true;
  table.set_font(host::Rect::cell(1, 1), title_font);
  host::AlignmentChange across;
  across.horizontal = host::HAlign::CenterAcrossSelection;
  table.set_alignment({1, 1, 1, width}, across);
  table.autofit_rows(1, r + 1);
  save_report(util, app, util.MyPreDir().to_text() + title, "$1:$2", print);

  // The slips: heading in row 1, the students by class (the sort is stable, so a
  // class keeps the order of the table), a heading row above each after the first,
  // then the best and average rows.
  table.select();
  table.remove(host::Rect::rows(1, 1), host::Shift::Up);
  const std::int32_t last_student = e - 1;
  host::SortOptions by_class;
  by_class.keys = {{2, false}};
  by_class.header = true;
  table.sort({1, 1, last_student, width}, by_class);
  const host::Grid heading = table.values({1, 1, 1, width});
  if (last_student >= 3) {
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    for (std::int32_t q = 3; q <= last_student; ++q) at.emplace_back(q, 1);
    table.insert_rows_before(at);
    for (std::int32_t k = 0; k < last_student - 2; ++k)
      table.set_values({3 + 2 * k, 1, 3 + 2 * k, width}, heading);
  }
  // Each slip, a heading and its student, boxed on its own for cutting.
  for (std::int32_t k = 0; k < marks.picked; ++k) {
    const std::int32_t h = 1 + 2 * k;
    table.set_alignment({h, 1, h, width}, wrap);
    table.select_range({h, 1, h + 1, width});
    util.TableLine();
  }
  table.autofit_rows(1, 2 * marks.picked + 2);
  save_report(util, app, util.MyPreDir().to_text() + unit + exam + "优生横向对比成绩条", "$1:$1",
              print);

  prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet});
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace reports
