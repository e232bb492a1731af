#include "reports/rpt_analyse.hpp"

#include <algorithm>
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

namespace {

using host::Rect;

constexpr std::int32_t kClassColumn = 2;  // B
constexpr double kTitleRowHeight = 33.75;
constexpr double kNoteRowHeight = 22.5;
constexpr double kClassRowHeight = 18;

// Landscape standard page set-up with the heading rows on every page.
void analysis_page(report_util::MyFunction& util, host::Sheet& sheet) {
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Landscape;
  page.print_title_rows = "$1:$4";
  sheet.set_page_setup(page);
}

// Writes each block's subject name into all of its class rows. A block ends at its
// closing row (class cell empty); its name is the first class row's, or the closing
// row's when that one is empty.
void fill_subject_names(host::Sheet& report, std::int32_t last) {
  if (last < kAnalysisFirstRow) return;
  const Rect area{kAnalysisFirstRow, 1, last, kClassColumn};
  host::Grid g = report.values(area);
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < g.rows; ++i) {
    const bool closing = g.at(i, 1).is_empty_cell();
    if (!closing && i + 1 < g.rows) continue;
    host::Value name = g.at(start, 0);
    if (name.is_empty_cell()) name = g.at(i, 0);
    for (std::int32_t j = start; j <= i; ++j)
      if (!g.at(j, 1).is_empty_cell()) g.at(j, 0) = name;
    start = i + 1;
  }
  host::Grid names{g.rows, 1, {}};
  for (std::int32_t i = 0; i < g.rows; ++i) names.cells.push_back(g.at(i, 0));
  report.set_values({kAnalysisFirstRow, 1, last, 1}, names);
}

struct ClassRows {
  std::int32_t first, last;
};

// Consecutive rows of one class name in the class-sorted result sheet, however many
// subjects each class has rows for. The closing rows (no class) end the list.
std::vector<ClassRows> class_rows(host::Sheet& report, std::int32_t last) {
  std::vector<ClassRows> out;
  if (last < kAnalysisFirstRow) return out;
  const host::Grid g = report.values({kAnalysisFirstRow, kClassColumn, last, kClassColumn});
  for (std::int32_t i = 0; i < g.rows; ++i) {
    if (g.at(i, 0).is_empty_cell()) break;
    const std::int32_t row = kAnalysisFirstRow + i;
    if (!out.empty() && g.at(i - 1, 0).as_text() == g.at(i, 0).as_text())
      out.back().last = row;
    else
      out.push_back({row, row});
  }
  return out;
}

}  // namespace

void clsRptAnalyse::RptAnalyseAll() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  // The class and subject counts as the lists now stand: the template follows them.
  workbook::clsChkClassNum().ChkClassNum();
  if (!class_sheets_present(app, model)) return;
  note_score_lines(app, model);
  prepare::require_no_working_sheets(book, {kAnalysisResultSheet, kAnalysisCopySheet});
  // Rows without a name are no students: their scores stay out of the figures.
  prepare::NamelessScoresLeftOut students_only(app);
  AnalysisRun run(app, book);
  app.set_screen_updating(false);
  tmpl::refresh_analysis(app, book);

  const std::int32_t n = model.class_count();
  const std::int32_t subjects = analysed_subject_count(model);
  const std::string& password = model.password();

  host::Sheet& copy = run.copy_template();
  copy.unprotect(password);
  copy.clear_comments({3, 14, 3, 15});
  copy.protect(password, true);

  // Subject 1 with everything the template holds, then each further subject's rows
  // frozen right after the copy has been moved to it.
  host::Sheet& report = run.add_sheet(kAnalysisResultSheet);
  paste_frozen(app, copy, Rect::all(), report, 1, 1);
  std::int32_t next = n + 6;
  for (std::int32_t k = 1; k < subjects; ++k) {
    retarget(copy, n, k, password);
    paste_frozen(app, copy, Rect::rows(kAnalysisFirstRow, n + 5), report, next, 1);
    next += n + 1;
  }

  // Rows of classes without results for a subject go, block by block.
  report.select();
  report.select_range(Rect::cell(kAnalysisFirstRow, kAnalysisCountColumn));
  std::int16_t column = kAnalysisCountColumn, row = kAnalysisFirstRow;
  report_util::MyFunction().DelEmptyRow(column, row);

  run.remove({kAnalysisCopySheet});
  report.select();
  run.done();
  app.set_screen_updating(true);
}

void clsRptAnalyse::RptAnalyseSchool() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& report = book.sheet(kAnalysisResultSheet);
  AnalysisRun run(app, book);
  app.set_screen_updating(false);
  report.select();
  const bool print = model.print_switch(workbook::ReportColumn::School);

  report_util::MyFunction util;
  std::string name = util.MyPreDir().to_text() + report.value(1, 1).as_text();
  util.ReportSaveAs(name);
  host::Workbook& out = app.active_workbook();
  run.adopt(out);
  host::Sheet& sheet = out.active_sheet();
  sheet.set_fill(sheet.selection(), std::nullopt);
  analysis_page(util, sheet);
  lay_out_analysis_table(sheet);
  if (sheet.can_add_charts())
    if (auto chart = unit_average_chart(sheet)) sheet.add_chart(*chart);
  sheet.select_range(Rect::cell(2, 3));
  out.save();
  if (print) out.print_selected(1, true);
  out.close();
  run.release(out);

  model.settings().select();
  run.done();
  app.set_screen_updating(true);
}

void clsRptAnalyse::RptAnalyseClass() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& report = book.sheet(kAnalysisResultSheet);
  prepare::require_no_working_sheets(book, {kClassAnalysisSheet});
  AnalysisRun run(app, book);
  app.set_screen_updating(false);
  report.select();
  const bool print = model.print_switch(workbook::ReportColumn::ClassAnalysis);

  // Class by class in pinyin order; the stable sort keeps each class's rows in
  // subject order and puts the unit's closing rows last.
  auto [last, width] = report.last_cell();
  fill_subject_names(report, last);
  if (last > 4) {
    host::SortOptions by_class;
    by_class.keys = {{kClassColumn, false}};
    by_class.header = true;
    report.select_range({4, 1, last, width});
    report.sort({4, 1, last, width}, by_class);
  }
  const std::vector<ClassRows> classes = class_rows(report, last);

  report.copy({1, 1, 4, width});
  host::Sheet& one = run.add_sheet(kClassAnalysisSheet);
  one.paste(1, 1, host::PasteKind::ColumnWidths);
  one.paste(1, 1);
  app.clear_cut_copy_mode();
  one.set_row_height(1, kTitleRowHeight);
  one.set_row_height(2, kNoteRowHeight);

  report_util::MyFunction util;
  const std::string folder = util.MyPreDir().to_text();
  std::vector<std::string> made;  // the classes whose report is written
  for (const ClassRows& rows : classes) {
    // The previous class may have had rows for more subjects.
    if (one.used_range().bottom >= kAnalysisFirstRow)
      one.remove(Rect::rows(kAnalysisFirstRow, one.used_range().bottom), host::Shift::Up);
    one.select();
    one.select_range(Rect::cell(kAnalysisFirstRow, 1));
    report.copy({rows.first, 1, rows.last, width});
    one.paste(kAnalysisFirstRow, 1);
    app.clear_cut_copy_mode();
    const std::int32_t k = rows.last - rows.first + 1;
    for (std::int32_t r = kAnalysisFirstRow; r < kAnalysisFirstRow + k; ++r)
      one.set_row_height(r, kClassRowHeight);

    made.push_back(one.value(kAnalysisFirstRow, kClassColumn).as_text());
    const std::string title = one.value(1, 1).as_text() + "（" + made.back() + "）";
    std::string name = folder + title;
    util.ReportSaveAs(name);
    host::Workbook& out = app.active_workbook();
    run.adopt(out);
    host::Sheet& sheet = out.active_sheet();
    sheet.set_fill(sheet.selection(), std::nullopt);
    sheet.set_value(1, 1, title);
    analysis_page(util, sheet);
    lay_out_analysis_table(sheet);
    const Rect used = sheet.used_range();
    sheet.select_range({3, 1, used.bottom, used.right});
    util.TableLine();
    sheet.select_range(Rect::cell(2, 3));
    out.save();
    if (print) out.print_selected(1, true);
    out.close();
    run.release(out);
  }

  // A class without results in any subject has no report this time.
  std::vector<std::string> skipped, skipped_titles;
  for (const std::string& name : model.class_names()) {
    if (std::find(made.begin(), made.end(), name) != made.end()) continue;
    skipped.push_back(name);
    skipped_titles.push_back(one.value(1, 1).as_text() + "（" + name + "）");
  }

  run.remove({kClassAnalysisSheet});
  model.settings().select();
  run.done();
  app.set_screen_updating(true);
  report_util::retire_skipped_reports(app, "以下班级本次没有成绩，没有生成班级分析报表：", skipped,
                                      skipped_titles);
}

}  // namespace reports
