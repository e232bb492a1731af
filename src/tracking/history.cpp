#include "tracking/history.hpp"

#include <string>
#include <utility>
#include <vector>

#include "host/attach.hpp"
#include "host/error.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "tracking/duplicate_students.hpp"
#include "tracking/shown_sheet.hpp"
#include "tracking/student_key.hpp"
#include "workbook/model.hpp"

namespace tracking {

namespace {

constexpr std::int32_t kHeadingRow = 2;
constexpr std::int32_t kFirstRecordRow = 3;
constexpr const char* kExamHeading = "考试名称";
constexpr int kAskNoFirst = host::mb::kYesNo | host::mb::kDefaultButton2;

void ok_box(host::Application& app, const std::string& text, const std::string& title) {
  app.ui().message_box(text, host::mb::kOkOnly, title);
}

// Surrounding blanks, the ideographic space included, only for the emptiness test.
bool blank_text(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
    } else if (s.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void clsHistory::SaveHistory() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& store = book.sheet(kHistorySheet);
  require_readable(store);
  app.set_screen_updating(false);

  if (!prepare::clsCopyTogether().collect()) {
    app.set_screen_updating(true);
    return;
  }
  report_util::MyFunction util;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  tell_duplicate_students(app, table, prepare::kAllStudentFirstRow);
  table.select();
  const std::int32_t last = util.TotalRow().to_int32();
  const std::int32_t width = table.used_range().right;
  host::SortOptions by_class;
  by_class.keys = {{2, false}};
  by_class.header = true;
  table.sort({kHeadingRow, 1, last, width}, by_class);
  // Blank lines of the class sheets are nobody's record.
  std::int16_t name_col = 3, from_row = kFirstRecordRow;
  util.DelEmptyRow(name_col, from_row);
  const std::int32_t n = table.used_range().bottom - kHeadingRow;
  table.copy({kHeadingRow, 1, kHeadingRow + n, width});

  {
    ShownSheet shown(store);
    store.select();
    // After the last row that holds anything: a cleared store starts afresh at row 2
    // whatever the host remembers of its old extent.
    const std::int32_t a = std::max(last_content_row(store), 1) + 1;
    store.paste(a, 1);
    app.clear_cut_copy_mode();
    host::Value exam = model.setting(workbook::cell::kExamName);
    if (model.setting_text(workbook::cell::kExamName).empty()) exam = host::Value();
    store.set_values({a + 1, 1, a + n, 1},
                     host::Grid{n, 1, std::vector<host::Value>(static_cast<std::size_t>(n), exam)});
    if (a == kHeadingRow) {
      store.set_value(kHeadingRow, 1, kExamHeading);
    } else {
      store.clear_contents(host::Rect::rows(a, a));
    }
  }
  prepare::remove_working_sheets(app, book, {prepare::kAllStudentSheet});
  model.settings().select();
  ok_box(app, "成功地将本次考试成绩存入到了历次成绩表中。", "存入成功");
  app.set_screen_updating(true);
}

void clsHistory::ExportHistory() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& store = book.sheet(kHistorySheet);
  app.set_screen_updating(false);
  {
    ShownSheet shown(store);
    store.select();
    if (!store.value(kHeadingRow, 1).is_empty_cell()) {
      report_util::MyFunction util;
      const std::string folder = util.MyPreDir().to_text();
      std::string file = folder + "历次考试成绩表";
      util.ReportSaveAs(file);
      host::Workbook& copy = app.active_workbook();
      copy.active_sheet().select_range(host::Rect::cell(1, 1));
      copy.save();
      copy.close();
      ok_box(app, "成功地将历次考试成绩导出到了【" + folder + "】文件夹中。", "导出成功");
    } else {
      ok_box(app, "历次考试成绩表是空的，无内容可导出。", "历次成绩表是空的");
    }
  }
  model.settings().select();
  app.set_screen_updating(true);
}

void clsHistory::ClearHistory() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  app.set_screen_updating(false);
  if (app.ui().message_box("您真的要清空历次考试成绩表吗？", kAskNoFirst, "确认清空历次成绩表") ==
      host::Answer::Yes) {
    host::Sheet& store = book.sheet(kHistorySheet);
    {
      ShownSheet shown(store);
      store.select();
      store.remove(host::Rect::all(), host::Shift::Up);
      store.select_range(host::Rect::cell(1, 1));
    }
    model.settings().select();
    ok_box(app,
           app.settings().saves_keep_backup
               ? "成功地将历次考试成绩表清空。工作簿保存时写入文件，原来的文件保留在它旁边的"
                 "“备份”文件夹中。"
               : "成功地将历次考试成绩表清空，但需要保存后才能生效。",
           "清空成功");
  }
  app.set_screen_updating(true);
}

void clsHistory::DelOneGrade() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& store = book.sheet(kHistorySheet);
  app.set_screen_updating(false);
  {
    ShownSheet shown(store);
    store.select();
    const std::optional<std::string> typed = app.ui().input_box(
        "请准确输入您要删除的考试名称：", "输入考试名称", "在此处输入要删除的考试名称");
    if (typed && !blank_text(*typed)) {
      const std::string& name = *typed;
      const std::int32_t last = last_content_row(store);
      // The earliest block carrying the name, exactly as typed.
      std::int32_t count = 0, r = kFirstRecordRow;
      if (last >= kFirstRecordRow) {
        const host::Grid exams = store.values({kFirstRecordRow, 1, last, 1});
        for (; r <= last; ++r) {
          const host::Value& v = exams.at(r - kFirstRecordRow, 0);
          if (!v.is_empty() && v.as_text() == name) {
            ++count;
          } else if (count > 0) {
            break;
          }
        }
      }
      if (count == 0) {
        ok_box(
            app,
            "没有找到有关“" + host::quote_input(name) + "”的记录，请确保您输入的考试名称是正确的。",
            "没找到");
      } else if (app.ui().message_box("最早存入历次成绩表的“" + host::quote_input(name) +
                                          "”的记录有【" + std::to_string(count) +
                                          "】条。您真的要删除这些记录吗？",
                                      kAskNoFirst, "确认删除") == host::Answer::Yes) {
        // The block and the empty row after it; a record of another exam that follows
        // directly (a store edited by hand) is not part of the block and stays.
        const bool separator = r > last || store.value(r, 1).is_empty();
        store.remove(host::Rect::rows(r - count, separator ? r : r - 1), host::Shift::Up);
      }
    }
  }
  model.settings().select();
  app.set_screen_updating(true);
}

void clsHistory::StuHistory() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& store = book.sheet(kHistorySheet);
  prepare::require_no_working_sheets(book, {kHistoryCopySheet});
  require_readable(store);
  app.set_screen_updating(false);
  const bool print = model.print_switch(workbook::ReportColumn::StuHistory);

  host::Sheet* copy = nullptr;
  {
    ShownSheet shown(store);
    copy = &book.copy_sheet(store, book.sheet(1));
  }
  copy->select();
  report_util::MyFunction util;

  if (copy->value(kHeadingRow, 1).is_empty_cell()) {
    ok_box(app, "历次考试成绩表中没有记录。", "无记录");
  } else {
    // Records by class, then name; a student's records keep the order of saving. The
    // separator rows (and any record without a name) go.
    const auto [last_row, last_col] = copy->last_cell();
    if (last_row >= kFirstRecordRow)
      tell_duplicate_students(
          app, duplicate_students_in_store(copy->values({kFirstRecordRow, 1, last_row, 3})));
    host::SortOptions by_student;
    by_student.keys = {{2, false}, {3, false}};
    by_student.header = true;
    copy->sort({kHeadingRow, 1, last_row, last_col}, by_student);
    std::int16_t name_col = 3, from_row = kFirstRecordRow;
    util.DelEmptyRow(name_col, from_row);
    const std::int32_t k = last_col;
    const host::Grid heading = copy->values({kHeadingRow, 1, kHeadingRow, k});
    const std::int32_t r = copy->used_range().bottom;

    // Groups of one student's consecutive records, top down.
    std::vector<std::pair<std::int32_t, std::int32_t>> groups;
    if (r >= kFirstRecordRow) {
      const host::Grid who = copy->values({kFirstRecordRow, 2, r, 3});
      std::string previous;
      for (std::int32_t i = 0; i < who.rows; ++i) {
        std::string key = student_key(who.at(i, 0), who.at(i, 1));
        if (i == 0 || key != previous) groups.emplace_back(kFirstRecordRow + i, 0);
        groups.back().second = kFirstRecordRow + i;
        previous = std::move(key);
      }
    }
    // An empty row and a heading row before every group, in one pass.
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    at.reserve(groups.size());
    for (const auto& g : groups) at.emplace_back(g.first, 2);
    if (!at.empty()) copy->insert_rows_before(at);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const auto shift = static_cast<std::int32_t>(2 * (g + 1));
      const std::int32_t head = groups[g].first + shift - 1;
      copy->set_values({head, 1, head, k}, heading);
      copy->select_range({head, 1, groups[g].second + shift, k});
      util.TableLine();
    }
    // The store's own empty row and heading row go: the first group's empty row is row 1.
    copy->remove(host::Rect::rows(1, 2), host::Shift::Up);
    util.FontHVcenter();
    report_util::uniform_decimals(*copy, copy->used_range());
    copy->autofit_columns(1, k);

    std::string path = util.MyPreDir().to_text() + "学生历次考试成绩单";
    util.ReportSaveAs(path);
    host::Workbook& report = app.active_workbook();
    host::Sheet& sheet = report.active_sheet();
    util.PageSet();
    host::PageSetup page = sheet.page_setup();
    page.orientation = host::Orientation::Landscape;
    sheet.set_page_setup(page);
    sheet.select_range(host::Rect::cell(1, 1));
    report.save();
    if (print) report.print_selected(1, true);
    report.close();
  }

  prepare::remove_working_sheets(app, book, {kHistoryCopySheet});
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace tracking
