#include "reports/top_student_run.hpp"

#include <vector>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/old_report.hpp"
#include "report_util/page_fit.hpp"

namespace reports {

namespace {

std::string limit_list(const std::vector<double>& limits) {
  std::string out;
  for (const double t : limits) out += (out.empty() ? "" : "、") + host::Value(t).as_text();
  return out;
}

// Limits out of order put every student into the first band. Asks, once in a menu
// item, whether to put them in order on the settings sheet; No, the default, keeps
// them as typed and the report follows them.
void offer_to_order_limits(host::Application& app, workbook::Model& model, TopStandard& standard) {
  if (limits_in_order(standard)) return;
  const std::vector<double> ordered = ordered_limits(standard);
  const bool by_score = standard.kind == LimitKind::TotalScore;
  const std::string first = host::Value(standard.limits.front()).as_text();
  std::string text =
      by_score ? "优生标准按“总分”时，分数线应从高到低填写（F9 起，每条线都低于前一条），现在是 " +
                     limit_list(standard.limits) + "。按这个顺序，总分达到第一条线 " + first +
                     " 的学生都归入第一档，后面的线不再有学生。"
               : "优生标准按“名次”时，名次应从小到大填写（F9 起，每个都大于前一个），现在是 " +
                     limit_list(standard.limits) + "。按这个顺序，前 " + first +
                     " 名都归入第一档，后面的名次段不再有学生。";
  text += "\n要把【设置】中的优生标准改为 " + limit_list(ordered) +
          (ordered.size() < standard.limits.size() ? "（重复的只留一个）" : "") +
          " 吗？选“否”则按现在的顺序生成报表。";
  if (!host::first_in_item(text)) return;  // asked before in this item and kept
  if (app.ui().message_box(text, host::mb::kYesNo | host::mb::kQuestion | host::mb::kDefaultButton2,
                           kLimitOrderTitle) != host::Answer::Yes)
    return;
  const std::int32_t row = workbook::cell::kLimitKind.row;
  for (std::size_t i = 0; i < standard.limits.size(); ++i) {
    const auto col = static_cast<std::int32_t>(kFirstLimitColumn + i);
    model.write_settings(row, col, i < ordered.size() ? host::Value(ordered[i]) : host::Value());
  }
  standard.limits = ordered;
}

}  // namespace

std::optional<TopStudentTable> mark_top_student_table(host::Application& app,
                                                      workbook::Model& model,
                                                      report_util::MyFunction& util,
                                                      int first_number, TopReportFiles files) {
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet});
  TopStudentTable t;
  t.standard = read_top_standard(model);
  t.unit = model.setting_text(workbook::cell::kUnitName);
  t.exam = model.setting_text(workbook::cell::kExamName);
  if (const std::string problem = standard_problem(t.standard); !problem.empty()) {
    tell_no_top_student(app, t.exam, t.standard, problem,
                        report_util::retire_old_reports(files(t)));
    return std::nullopt;
  }
  offer_to_order_limits(app, model, t.standard);
  if (!prepare::collect_with_screen_off(app)) return std::nullopt;

  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  table.select();
  t.w = table.used_range().right;
  const std::int32_t first = prepare::kAllStudentFirstRow;
  const std::int32_t last = util.TotalRow().to_int32();
  t.marks = mark_top_students(t.standard, name_total_rank(table, first, last, t.w), first_number);
  if (t.marks.picked == 0) {
    prepare::end_report_run(app, model, {prepare::kAllStudentSheet});
    tell_no_top_student(app, t.exam, t.standard, "", report_util::retire_old_reports(files(t)));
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
