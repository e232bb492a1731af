#include "reports/rpt_stu_grade_bar.hpp"

#include <utility>
#include <vector>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"
#include "workbook/model.hpp"

namespace reports {

void clsRptStuGradeBar::RptStuGradeBar() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet});
  app.set_screen_updating(false);

  if (!prepare::clsCopyTogether().collect()) {
    app.set_screen_updating(true);
    return;
  }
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

  // A heading line above every student after the first, inserted in one pass.
  const host::Grid heading = table.values({1, 1, 1, c});
  if (last >= 3) {
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    at.reserve(static_cast<std::size_t>(last - 2));
    for (std::int32_t i = 3; i <= last; ++i) at.emplace_back(i, 1);
    table.insert_rows_before(at);
    for (std::int32_t k = 0; k < last - 2; ++k)
      table.set_values({3 + 2 * k, 1, 3 + 2 * k, c}, heading);
  }

  std::string path = util.MyPreDir().to_text() + model.setting_text(workbook::cell::kUnitName) +
                     model.setting_text(workbook::cell::kExamName) + "学生成绩条";
  util.ReportSaveAs(path);

  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.FontHVcenter();
  const host::Rect used = sheet.used_range();
  sheet.autofit_columns(used.left, used.right);
  sheet.autofit_rows(used.top, used.bottom);
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Portrait;
  page.print_title_rows = "$1:$1";
  page.print_gridlines = true;
  sheet.set_page_setup(page);
  report_util::fit_page_width(sheet, used.right);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  if (print) report.print_selected(1, true);
  report.close();

  prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet});
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace reports
