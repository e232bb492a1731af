#include "reports/rpt_analyse_subject.hpp"

#include <string>
#include <vector>

#include "host/attach.hpp"
#include "prepare/grade_sort.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/my_function.hpp"
#include "report_util/old_report.hpp"
#include "reports/analysis_charts.hpp"
#include "reports/analysis_steps.hpp"
#include "reports/score_lines.hpp"
#include "template/analysis_template.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/model.hpp"

namespace reports {

using host::Rect;

void clsRptAnalyseSubject::RptAnalyseSubject() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  // The class and subject counts as the lists now stand: the template follows them.
  workbook::clsChkClassNum().ChkClassNum();
  if (!class_sheets_present(app, model) || !subject_names_distinct(app, model)) return;
  note_score_lines(app, model);
  prepare::require_no_working_sheets(book, {kAnalysisResultSheet, kAnalysisCopySheet});
  // Rows without a name are no students: their scores stay out of the figures.
  prepare::NamelessScoresLeftOut students_only(app);
  AnalysisRun run(app, book);
  app.set_screen_updating(false);
  tmpl::refresh_analysis(app, book);

  const std::int32_t n = model.class_count();
  const std::int32_t subjects = analysed_subject_count(model);
  const bool print = model.print_switch(workbook::ReportColumn::Subject);
  const std::string scope = model.setting_text(workbook::cell::kScopeWord);
  const std::string& password = model.password();

  host::Sheet& copy = run.copy_template();
  // Each report shows the first subject block, moved from subject to subject: the
  // template's blocks below it are never shown, so they are neither copied nor computed.
  if (const std::int32_t bottom = copy.used_range().bottom; bottom > n + 5) {
    copy.unprotect(password);
    copy.remove(Rect::rows(n + 6, bottom), host::Shift::Up);
    copy.protect(password, true);
  }
  host::Sheet& report = run.add_sheet(kAnalysisResultSheet);
  report_util::MyFunction util;
  const std::string folder = util.MyPreDir().to_text();

  const std::vector<std::string> names = model.subject_names();
  std::vector<std::string> skipped, skipped_titles;
  std::int32_t k = 0;
  do {
    copy.select();
    if (0 < k && k < subjects) retarget(copy, n, k, password);
    paste_frozen(app, copy, Rect::all(), report, 1, 1);
    // One subject's table only: the template shows the other subjects below it.
    if (const std::int32_t bottom = report.used_range().bottom; bottom > n + 5)
      report.remove(Rect::rows(n + 6, bottom), host::Shift::Up);
    report.select_range(Rect::cell(kAnalysisFirstRow, kAnalysisCountColumn));
    std::int16_t column = kAnalysisCountColumn, row = kAnalysisFirstRow;
    util.DelEmptyRow(column, row);
    report.select_range(Rect::all());

    if (!report.value(kAnalysisFirstRow, 1).is_empty_cell()) {
      const std::string subject = report.value(kAnalysisFirstRow, 1).as_text();
      const std::string title = report.value(1, 1).as_text() + "（" + subject + "）";
      std::string name = folder + title;
      util.ReportSaveAs(name);
      host::Workbook& out = app.active_workbook();
      run.adopt(out);
      host::Sheet& sheet = out.active_sheet();
      sheet.set_fill(sheet.selection(), std::nullopt);
      sheet.set_value(1, 1, title);
      util.PageSet();
      host::PageSetup page = sheet.page_setup();
      page.orientation = host::Orientation::Landscape;
      page.print_title_rows = "$1:$4";
      sheet.set_page_setup(page);
      sheet.clear_comments({3, 14, 3, 15});
      lay_out_analysis_table(sheet);
      if (sheet.can_add_charts())
        if (auto chart = subject_average_chart(sheet, subject, scope)) sheet.add_chart(*chart);
      sheet.select_range(Rect::cell(2, 3));
      out.save();
      if (print) out.print_selected(1, true);
      out.close();
      run.release(out);
      report.select();
    } else if (static_cast<std::size_t>(k) < names.size()) {
      const std::string& subject = names[static_cast<std::size_t>(k)];
      skipped.push_back(subject);
      skipped_titles.push_back(report.value(1, 1).as_text() + "（" + subject + "）");
    }
    ++k;
  } while (k < subjects);

  run.remove({kAnalysisResultSheet, kAnalysisCopySheet});
  model.settings().select();
  run.done();
  app.set_screen_updating(true);
  report_util::retire_skipped_reports(app, "以下学科本次没有成绩，没有生成学科分析报表：", skipped,
                                      skipped_titles);
}

}  // namespace reports
