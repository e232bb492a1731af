#include "reports/rpt_stu_grade_bar.hpp"

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"
#include "reports/slip_headings.hpp"
#include "workbook/model.hpp"

namespace reports {

void clsRptStuGradeBar::RptStuGradeBar() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet});
  if (!prepare::collect_with_screen_off(app)) return;
  report_util::MyFunction util;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);

  // Headings to row 1, students from row 2, class in A and name in B.
  table.remove(host::Rect::columns(1, 1), host::Shift::Left);
  table.remove(host::Rect::rows(1, 1), host::Shift::Up);
  const bool print = model.print_switch(workbook::ReportColumn::StuGradeBar);

  table.select_range(host::Rect::cell(2, 2));
  std::int16_t name_col = 2, from_row = 2;
  util.DelEmptyRow(name_col, from_row);
  const std::int32_t last = util.TotalNumber(name_col).to_int32();
  const std::int32_t c = table.used_range().right;

  host::SortOptions by_class;
  by_class.keys = {{1, false}};
  by_class.header = true;
  table.sort({1, 1, last, c}, by_class);

  insert_slip_headings(table, last, c);

  std::string path = util.MyPreDir().to_text() + model.setting_text(workbook::cell::kUnitName) +
                     model.setting_text(workbook::cell::kExamName) + "学生成绩条";
  util.ReportSaveAs(path);

  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.FontHVcenter();
  const host::Rect used = sheet.used_range();
  report_util::uniform_decimals(sheet, used);
  sheet.autofit_columns(used.left, used.right);
  sheet.autofit_rows(used.top, used.bottom);
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Portrait;
  page.print_gridlines = true;
  sheet.set_page_setup(page);
  report_util::fit_page_width(sheet, used.right);
  report_util::break_between_slips(sheet, 1, used.bottom, 2);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  if (print) report.print_selected(1, true);
  report.close();

  prepare::end_report_run(app, model, {prepare::kAllStudentSheet});
}

}  // namespace reports
