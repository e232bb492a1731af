#include "reports/top_student_run.hpp"

#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/page_fit.hpp"

namespace reports {

std::optional<TopStudentTable> mark_top_student_table(host::Application& app,
                                                      workbook::Model& model,
                                                      report_util::MyFunction& util,
                                                      int first_number) {
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet});
  TopStudentTable t;
  t.standard = read_top_standard(model);
  t.unit = model.setting_text(workbook::cell::kUnitName);
  t.exam = model.setting_text(workbook::cell::kExamName);
  if (const std::string problem = standard_problem(t.standard); !problem.empty()) {
    tell_no_top_student(app, t.exam, t.standard, problem);
    return std::nullopt;
  }
  if (!prepare::collect_with_screen_off(app)) return std::nullopt;

  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  table.select();
  t.w = table.used_range().right;
  const std::int32_t first = prepare::kAllStudentFirstRow;
  const std::int32_t last = util.TotalRow().to_int32();
  t.marks = mark_top_students(t.standard, name_total_rank(table, first, last, t.w), first_number);
  if (t.marks.picked == 0) {
    prepare::end_report_run(app, model, {prepare::kAllStudentSheet});
    tell_no_top_student(app, t.exam, t.standard, "");
    return std::nullopt;
  }

  table.set_values({first, t.w + 1, last, t.w + 1}, mark_column(t.marks));
  table.set_value(prepare::kAllStudentHeadingRow, t.w + 1, t.marks.heading);
  std::int16_t mark_col = static_cast<std::int16_t>(t.w + 1), from_row = first;
  util.DelEmptyRow(mark_col, from_row);
  t.last_top = first + t.marks.picked - 1;
  return t;
}

void save_top_student_report(report_util::MyFunction& util, host::Application& app,
                             std::string path, host::Orientation orientation,
                             const char* title_rows, bool print, std::int32_t slips_end) {
  util.ReportSaveAs(path);
  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = orientation;
  page.print_title_rows = title_rows;
  sheet.set_page_setup(page);
  report_util::fit_page_width(sheet, sheet.used_range().right);
  if (slips_end > 0) report_util::break_between_slips(sheet, 1, slips_end, 2);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  if (print) report.print_selected(1, true);
  report.close();
}

}  // namespace reports
