#include "reports/rpt_grade_list.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/old_report.hpp"
#include "report_util/page_fit.hpp"
#include "reports/title_font.hpp"
#include "workbook/model.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = 3;  // first student row, in `classes` and `oneclass`
constexpr std::int32_t kClearedLastRow = 120;

struct Block {
  std::int32_t first, last;  // rows of `classes`
  std::string class_name;
};

// Consecutive rows of one class in the class-sorted table. A block without any
// student name (a class whose rows are all blank, or wholly blank lines with no class)
// has nobody to report and is left out.
std::vector<Block> class_blocks(host::Sheet& table, std::int32_t last) {
  std::vector<Block> blocks;
  if (last < kFirstRow) return blocks;
  const host::Grid cells = table.values({kFirstRow, 2, last, 3});  // class, name
  std::int32_t first = 0;
  bool named = false;
  for (std::int32_t i = 0; i < cells.rows; ++i) {
    named = named || !cells.at(i, 1).is_empty_cell();
    if (i + 1 < cells.rows && cells.at(i + 1, 0) == cells.at(i, 0)) continue;
    if (named && !cells.at(i, 0).is_empty())
      blocks.push_back({kFirstRow + first, kFirstRow + i, cells.at(i, 0).as_text()});
    first = i + 1;
    named = false;
  }
  return blocks;
}

std::string grade_list_title(const std::string& unit, const std::string& exam,
                             const std::string& class_name) {
  return unit + exam + "（" + class_name + "）成绩表";
}

}  // namespace

void clsRptGradeList::RptGradeList() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet, kOneClassSheet});
  if (!prepare::collect_with_screen_off(app)) return;
  report_util::MyFunction util;
  host::Sheet& one = book.add_sheet();
  one.set_name(kOneClassSheet);

  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  table.select();
  const std::int32_t last = util.TotalRow().to_int32();
  const std::int32_t w = table.used_range().right;  // the unit-wide rank column

  // By class in pinyin order; the stable sort keeps each class's order by total.
  host::SortOptions by_class;
  by_class.keys = {{2, false}};
  by_class.header = true;
  table.sort({2, 1, last, w}, by_class);

  table.copy({1, 1, 2, w});
  one.paste(1, 1);
  app.clear_cut_copy_mode();

  const std::string unit = model.setting_text(workbook::cell::kUnitName);
  const std::string exam = model.setting_text(workbook::cell::kExamName);
  const std::string rank_heading = model.setting_text(workbook::cell::kScopeWord) + "名次";
  const bool print = model.print_switch(workbook::ReportColumn::GradeList);

  std::vector<std::string> made;  // the classes whose list is written
  for (const Block& block : class_blocks(table, last)) {
    const std::int32_t s = block.last - block.first + 1;
    const std::int32_t m = s + kFirstRow - 1;  // last student row in `oneclass`

    table.copy({block.first, 1, block.last, w});
    one.select();
    one.paste(kFirstRow, 1);
    app.clear_cut_copy_mode();

    // Class rank next to the unit-wide rank, then a running number 1..s.
    one.set_formula_r1c1(host::Rect::cell(kFirstRow, w + 1),
                         fmt::format("=RANK(RC[-3],R{}C[-3]:R{}C[-3],0)", kFirstRow, m));
    // Filling a single row would copy the heading above into it.
    if (m > kFirstRow) one.fill_down({kFirstRow, w + 1, m, w + 1});
    one.set_value(kFirstRow, 1, 1);
    one.data_series({kFirstRow, 1, m, 1}, true, 1, s);
    const host::Rect used = one.used_range();
    one.copy(used);
    one.paste(used.top, used.left, host::PasteKind::Values);
    app.clear_cut_copy_mode();

    // The class rank goes before the unit-wide rank.
    one.cut(host::Rect::columns(w + 1, w + 1));
    one.insert_cut_columns(w);
    one.set_value(2, w, "班名次");
    one.set_value(2, w + 1, rank_heading);

    util.FontHVcenter();
    std::int16_t name_col = 3, from_row = kFirstRow;
    util.DelEmptyRow(name_col, from_row);

    report_util::uniform_decimals(one, {kFirstRow, 1, one.used_range().bottom, w + 1});
    // Widths fit the table, not the title, which is centred across the table; the
    // previous class's title is still in A1 and must not widen column A.
    one.set_value(1, 1, host::Value());
    one.autofit_columns(1, w + 1);
    const std::string& class_name = block.class_name;
    const std::string title = grade_list_title(unit, exam, class_name);
    made.push_back(class_name);
    one.set_value(1, 1, title);
    set_title_font(one, 1, 1, 16);
    host::AlignmentChange across;
    across.horizontal = host::HAlign::CenterAcrossSelection;
    one.set_alignment({1, 1, 1, w + 1}, across);
    one.autofit_rows(1, one.used_range().bottom);

    // ReportSaveAs keeps the title one file-name component inside the report folder.
    std::string path = util.MyPreDir().to_text() + title;
    util.ReportSaveAs(path);

    host::Workbook& report = app.active_workbook();
    host::Sheet& sheet = report.active_sheet();
    sheet.select_range({2, 1, util.TotalRow().to_int32(), w + 1});
    util.TableLine();
    util.PageSet();
    host::PageSetup page = sheet.page_setup();
    page.orientation = host::Orientation::Portrait;
    page.print_title_rows = "$1:$2";
    sheet.set_page_setup(page);
    report_util::fit_page_width(sheet, w + 1);
    sheet.select_range(host::Rect::cell(2, 1));
    report.save();
    if (print) report.print_selected(1, true);
    report.close();

    // Every student row goes, however large the class was.
    one.remove(host::Rect::rows(kFirstRow, std::max(kClearedLastRow, one.used_range().bottom)),
               host::Shift::Up);
  }

  prepare::end_report_run(app, model, {prepare::kAllStudentSheet, kOneClassSheet});

  // A class without a single student has no list this time.
  std::vector<std::string> skipped, skipped_titles;
  for (const std::string& name : model.class_names()) {
    if (std::find(made.begin(), made.end(), name) != made.end()) continue;
    skipped.push_back(name);
    skipped_titles.push_back(grade_list_title(unit, exam, name));
  }
  report_util::retire_skipped_reports(app, "本次没有生成以下班级的成绩表（这些班级没有学生）：",
                                      skipped, skipped_titles);
}

}  // namespace reports
