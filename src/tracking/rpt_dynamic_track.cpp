#include "tracking/rpt_dynamic_track.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"
#include "reports/rpt_grade_list.hpp"
#include "reports/slip_headings.hpp"
#include "tracking/duplicate_students.hpp"
#include "tracking/shown_sheet.hpp"
#include "tracking/track_changes.hpp"
#include "workbook/model.hpp"

namespace tracking {

namespace {

constexpr std::int32_t kHeadingRow = prepare::kAllStudentHeadingRow;
constexpr std::int32_t kFirstRow = prepare::kAllStudentFirstRow;
constexpr std::int32_t kClearedLastRow = 120;
constexpr const char* kTitleFont = "华文中宋";
constexpr const char* kChangeHeading = "升降";
constexpr double kSlipRowHeight = 18.75;

constexpr const char* kOverwriteText =
    "你确实要将现在的考试成绩保存到“上次考试的成绩表”中吗？单击【是】将用现在的成绩覆盖上次的成绩，"
    "单击【否】将退出。建议你在下次排考号前执行本功能。";

host::SortOptions by_class() {
  host::SortOptions o;
  o.keys = {{2, false}};
  o.header = true;
  return o;
}

// The all-student table in class blocks (pinyin order of the class names, each class
// by total as collected), rows without a name gone. `table` is active.
void sort_by_class(host::Sheet& table, report_util::MyFunction& util) {
  const std::int32_t last = util.TotalRow().to_int32();
  const std::int32_t width = table.used_range().right;
  table.sort({kHeadingRow, 1, last, width}, by_class());
  std::int16_t name_col = 3, from_row = kFirstRow;
  util.DelEmptyRow(name_col, from_row);
}

struct Block {
  std::int32_t first, last;  // rows of the tracking table
};

// Consecutive rows of one class; rows without a class name are nobody's report.
std::vector<Block> class_blocks(const host::Grid& classes) {
  std::vector<Block> blocks;
  std::int32_t first = 0;
  for (std::int32_t i = 0; i < classes.rows; ++i) {
    if (i + 1 < classes.rows && classes.at(i + 1, 0) == classes.at(i, 0)) continue;
    if (!classes.at(i, 0).is_empty()) blocks.push_back({kFirstRow + first, kFirstRow + i});
    first = i + 1;
  }
  return blocks;
}

// The summary rows under a class of `s` students: class averages under the value
// columns with up counts beside them, the average changes with down counts.
void write_summary(host::Sheet& sheet, std::int32_t s, std::int32_t width) {
  const std::int32_t m = s + kFirstRow - 1, up = m + 1, down = m + 2;
  sheet.set_value(up, 3, "平均分/上升(人)");
  sheet.set_value(down, 3, "升降均分/下降(人)");
  host::AlignmentChange right;
  right.horizontal = host::HAlign::Right;
  right.shrink_to_fit = false;
  sheet.set_alignment({up, 3, down, 3}, right);

  const host::Grid body = sheet.values({kFirstRow, 1, m, width});
  auto numbers = [&](std::int32_t col, bool& errors) {
    std::int32_t n = 0;
    errors = false;
    for (std::int32_t r = 0; r < body.rows; ++r) {
      const host::Value& v = body.at(r, col - 1);
      n += v.is_number() ? 1 : 0;
      errors = errors || v.is_error();
    }
    return n;
  };
  // An average of nothing stays blank; error cells (the average of a student without
  // any score) are left out rather than turning the class average into an error.
  auto average = [&](std::int32_t row, std::int32_t col, std::int32_t source) {
    bool errors = false;
    if (numbers(source, errors) == 0) return;
    const std::string c = source == col ? "C" : "C[1]";
    const std::string range = fmt::format("R{}{}:R{}{}", kFirstRow, c, m, c);
    sheet.set_formula_r1c1(host::Rect::cell(row, col),
                           errors ? fmt::format("=ROUND(AVERAGEIF({},\"<1E+307\"),1)", range)
                                  : fmt::format("=ROUND(AVERAGE({}),1)", range));
  };
  for (std::int32_t c = 4; c + 1 <= width; c += 2) {
    average(up, c, c);
    average(down, c, c + 1);
    sheet.set_formula_r1c1(host::Rect::cell(up, c + 1),
                           fmt::format("=COUNTIF(R{}C:R{}C,\">0\")", kFirstRow, m));
    sheet.set_formula_r1c1(host::Rect::cell(down, c + 1),
                           fmt::format("=COUNTIF(R{}C:R{}C,\"<0\")", kFirstRow, m));
  }
  sheet.copy({up, 4, down, width});
  sheet.paste(up, 4, host::PasteKind::Values);
}

}  // namespace

void clsRptDynamicTrack::SaveToLastGrade() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  app.set_screen_updating(false);

  if (book.find_sheet(kSnapshotSheet) != nullptr &&
      app.ui().message_box(kOverwriteText, host::mb::kYesNo | host::mb::kExclamation, "覆盖提示") !=
          host::Answer::Yes) {
    app.set_screen_updating(true);
    return;
  }

  // The new snapshot is made whole in `classes` first; the old one goes only then, so
  // a save that fails on the way (or finds no student) leaves the old one in place.
  if (!prepare::clsCopyTogether().collect()) {
    app.set_screen_updating(true);
    return;
  }
  report_util::MyFunction util;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  tell_duplicate_students(app, table, kFirstRow);
  table.select();
  table.set_value(1, 1, model.setting(workbook::cell::kExamName));
  sort_by_class(table, util);

  app.set_display_alerts(false);
  if (host::Sheet* old = book.find_sheet(kSnapshotSheet)) {
    old->set_visibility(host::Visibility::Visible);
    old->remove();
  }
  app.set_display_alerts(true);
  table.set_name(kSnapshotSheet);
  table.set_visibility(host::Visibility::VeryHidden);
  model.settings().select();

  app.ui().message_box("成功地将现在的成绩写入到“上次考试成绩表”中。", host::mb::kOkOnly,
                       "操作成功");
  app.set_screen_updating(true);
}

void clsRptDynamicTrack::ExportLastGrade() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  app.set_screen_updating(false);

  host::Sheet* snapshot = book.find_sheet(kSnapshotSheet);
  if (snapshot == nullptr) {
    app.ui().message_box("您还没有执行过“保存为上次成绩表”命令，无内容可导出。", host::mb::kOkOnly,
                         " 没有上次成绩表");
    app.set_screen_updating(true);
    return;
  }

  report_util::MyFunction util;
  std::string folder;
  {
    ShownSheet shown(*snapshot);
    snapshot->select();
    folder = util.MyPreDir().to_text();
    // Named by the exam the snapshot was taken of, in the current exam's folder.
    std::string file = folder + snapshot->value(1, 1).as_text() + "成绩表";
    util.ReportSaveAs(file);
    host::Workbook& copy = app.active_workbook();
    copy.active_sheet().select_range(host::Rect::cell(1, 1));
    copy.save();
    copy.close();
  }
  model.settings().select();
  app.ui().message_box("已经成功地将上次考试成绩导出到【" + folder + "】文件夹中。",
                       host::mb::kOkOnly, " 导出成功");
  app.set_screen_updating(true);
}

void clsRptDynamicTrack::RptDynamicTrack() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet* snapshot = book.find_sheet(kSnapshotSheet);
  if (snapshot == nullptr) {
    app.ui().message_box("没有找到上次的考试成绩，不能进行跟踪对比。", host::mb::kOkOnly, "错误");
    return;
  }
  prepare::require_no_working_sheets(book, {prepare::kAllStudentSheet, reports::kOneClassSheet});
  require_readable(*snapshot);
  app.set_screen_updating(false);

  if (!prepare::clsCopyTogether().collect()) {
    app.set_screen_updating(true);
    return;
  }
  report_util::MyFunction util;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  tell_duplicate_students(app, table, kFirstRow);
  table.select();
  const std::int32_t t = table.used_range().right;  // the rank column
  const std::int32_t u = t - 6;
  const std::int32_t w = 2 * u + 9;
  sort_by_class(table, util);

  // Read once, matched through a map: each student costs the same however many
  // snapshot rows there are. The snapshot itself is only read. The students are read
  // before the change columns go in (half the cells) and laid out as the table will
  // stand: value column 4 + 2k, its change column after it.
  const host::Rect held = snapshot->used_range();
  const std::int32_t n = table.used_range().bottom;  // every row has a name now
  const bool compared = held.bottom >= kFirstRow && n >= kFirstRow;
  host::Grid students;
  if (compared) {
    host::Grid read = table.values({kFirstRow, 1, n, t});
    students = {read.rows, w, std::vector<host::Value>(static_cast<std::size_t>(read.rows) * w)};
    for (std::int32_t r = 0; r < read.rows; ++r)
      for (std::int32_t c = 0; c < read.cols; ++c)
        students.at(r, c < 3 ? c : 3 + 2 * (c - 3)) = std::move(read.at(r, c));
  }

  // A change column after each of the value columns.
  const std::vector<host::Value> subjects =
      u > 0 ? table.values({kHeadingRow, 4, kHeadingRow, 3 + u}).cells : std::vector<host::Value>{};
  for (std::int32_t i = t + 1; i >= 5; --i) {
    table.insert(host::Rect::columns(i, i), host::Shift::Right);
    table.set_value(kHeadingRow, i, kChangeHeading);
  }

  if (compared) {
    const host::Grid snapshot_headings =
        snapshot->values({kHeadingRow, 1, kHeadingRow, std::max(held.right, 1)});
    const host::Grid last_rows = snapshot->values({kFirstRow, 1, held.bottom, held.right});
    fill_changes(students, last_rows, snapshot_columns(subjects, snapshot_headings.cells));
    // Only the change columns were filled in: the rest is in the table already.
    host::Grid changes{students.rows, 1,
                       std::vector<host::Value>(static_cast<std::size_t>(students.rows))};
    for (std::int32_t c = 5; c <= w; c += 2) {
      for (std::int32_t r = 0; r < students.rows; ++r)
        changes.at(r, 0) = std::move(students.at(r, c - 1));
      table.set_values({kFirstRow, c, n, c}, changes);
    }
  }

  table.copy({1, 1, 2, w});
  host::Sheet& one = book.add_sheet();
  one.set_name(reports::kOneClassSheet);
  one.paste(1, 1);
  app.clear_cut_copy_mode();
  const bool print = model.print_switch(workbook::ReportColumn::Track);
  const std::string unit = model.setting_text(workbook::cell::kUnitName);
  const std::string exam = model.setting_text(workbook::cell::kExamName);
  const std::string folder = util.MyPreDir().to_text();

  const std::vector<Block> blocks =
      n >= kFirstRow ? class_blocks(table.values({kFirstRow, 2, n, 2})) : std::vector<Block>{};
  for (const Block& block : blocks) {
    const std::int32_t s = block.last - block.first + 1;
    const std::int32_t m = s + kFirstRow - 1;
    table.copy({block.first, 1, block.last, w});
    one.select();
    one.paste(kFirstRow, 1);
    app.clear_cut_copy_mode();
    one.set_value(kFirstRow, 1, 1);
    one.data_series({kFirstRow, 1, m, 1}, true, 1, s);
    util.FontHVcenter();

    report_util::uniform_decimals(one, {kFirstRow, 1, m, w});
    // Widths fit the table, not the title (the last class's is still in A1), which is
    // centred across it.
    one.clear_contents(host::Rect::cell(1, 1));
    one.autofit_columns(1, w);
    const std::string title =
        unit + exam + "（" + one.value(kFirstRow, 2).as_text() + "）成绩跟踪报表";
    one.set_value(1, 1, title);
    host::FontChange title_font;
    title_font.name = kTitleFont;
    title_font.size = 16;
    title_font.bold = true;
    one.set_font(host::Rect::cell(1, 1), title_font);
    host::AlignmentChange across;
    across.horizontal = host::HAlign::CenterAcrossSelection;
    one.set_alignment({1, 1, 1, w}, across);
    one.autofit_rows(1, m);

    std::string path = folder + title;
    util.ReportSaveAs(path);
    host::Workbook& report = app.active_workbook();
    host::Sheet& sheet = report.active_sheet();
    sheet.select_range({kHeadingRow, 1, util.TotalRow().to_int32(), w});
    util.TableLine();
    util.PageSet();
    host::PageSetup page = sheet.page_setup();
    page.orientation = host::Orientation::Landscape;
    page.print_title_rows = "$1:$2";
    sheet.set_page_setup(page);
    write_summary(sheet, s, w);
    app.clear_cut_copy_mode();
    sheet.select_range(host::Rect::cell(kHeadingRow, 1));
    report.save();
    if (print) report.print_selected(1, true);
    report.close();

    one.remove(host::Rect::rows(kFirstRow, std::max(kClearedLastRow, one.used_range().bottom)),
               host::Shift::Up);
  }

  // The slips: the tracking table without its title row and running number, a
  // signature column, and a heading line above every student.
  table.select();
  table.remove(host::Rect::rows(1, 1), host::Shift::Up);
  table.remove(host::Rect::columns(1, 1), host::Shift::Left);
  const std::int32_t k = table.used_range().right + 1;
  table.set_value(1, k, "家长签字");
  std::int16_t name_col = 2;
  reports::insert_slip_headings(table, util.TotalNumber(name_col).to_int32(), k);

  std::string slips = folder + unit + exam + "学生成绩跟踪对比条";
  util.ReportSaveAs(slips);
  host::Workbook& report = app.active_workbook();
  host::Sheet& sheet = report.active_sheet();
  util.FontHVcenter();
  util.PageSet();
  host::PageSetup page = sheet.page_setup();
  page.orientation = host::Orientation::Landscape;
  page.print_gridlines = true;
  sheet.set_page_setup(page);
  const host::Rect used = sheet.used_range();
  report_util::uniform_decimals(sheet, used);
  sheet.autofit_columns(1, used.right);
  for (std::int32_t r = 1; r <= used.bottom; ++r) sheet.set_row_height(r, kSlipRowHeight);
  report_util::break_between_slips(sheet, 1, used.bottom, 2);
  sheet.select_range(host::Rect::cell(2, 1));
  report.save();
  report.close();

  prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet, reports::kOneClassSheet});
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace tracking
