#include "prepare/copy_together.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cell_text/number_text.hpp"
#include "host/attach.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/my_function.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr const char* kNoStudentText = "由于没有学生，程序无法继续执行！";
constexpr const char* kNoStudentTitle = "没有学生";

constexpr const char* kCountNoteTitle = "学生人数";
constexpr const char* kMissingSheetTitle = "缺少班级工作表";

// The settings' student count of a class: a whole number; blank counts 0. A
// count that cannot be one (text, negative) gives 0 and the reason for the user.
struct StudentCount {
  std::int32_t n = 0;
  std::string problem;
};

StudentCount student_count(const host::Value& v) {
  if (v.is_empty()) return {};
  // A count typed as text ('45) counts as the number it shows.
  const std::optional<double> d =
      v.is_number() ? std::optional<double>(v.number())
                    : (v.is_text() ? cell_text::parse_number(v.text()) : std::nullopt);
  if (!d) return {0, "学生人数“" + v.as_text() + "”不是数字"};
  if (*d < 0) return {0, "学生人数 " + v.as_text() + " 是负数"};
  return {static_cast<std::int32_t>(std::lround(std::min<double>(*d, host::kMaxRows - 1))), ""};
}

// The rows of a class sheet that the table takes: the first `count` rows with a name,
// in runs of adjacent rows. A row without a name is no student; one that holds scores
// is told to the user.
struct ClassRows {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;  // first and last sheet row
  std::int32_t taken = 0;
  std::int32_t last_taken = 1;         // the sheet row of the last student taken
  std::int32_t beyond = 0;             // named students below the count
  std::vector<std::int32_t> nameless;  // rows with scores but no name
};

ClassRows class_rows(host::Sheet& sheet, std::int32_t count, std::int32_t width) {
  ClassRows out;
  const std::int32_t bottom = std::max(count + 1, sheet.used_range().bottom);
  if (bottom < 2) return out;
  // The names first; the scores only of the rows without one, to tell them apart from
  // blank rows.
  const host::Grid names = sheet.values({2, 2, bottom, 2});
  std::vector<std::int32_t> unnamed;
  for (std::int32_t r = 0; r < names.rows; ++r) {
    const std::int32_t row = r + 2;
    if (workbook::names_nobody(names.at(r, 0))) {
      unnamed.push_back(row);
      continue;
    }
    if (out.taken == count) {
      ++out.beyond;
      continue;
    }
    if (!out.runs.empty() && out.runs.back().second == row - 1)
      out.runs.back().second = row;
    else
      out.runs.push_back({row, row});
    ++out.taken;
    out.last_taken = row;
  }
  if (!unnamed.empty() && width > 2) {
    const std::int32_t first = unnamed.front();
    const host::Grid scores = sheet.values({first, 3, unnamed.back(), width});
    for (std::int32_t row : unnamed)
      for (std::int32_t c = 0; c < scores.cols; ++c)
        if (!scores.at(row - first, c).is_empty()) {
          out.nameless.push_back(row);
          break;
        }
  }
  return out;
}

std::string row_list(const std::vector<std::int32_t>& rows) {
  std::string out;
  for (std::int32_t r : rows) out += (out.empty() ? "第 " : "、") + std::to_string(r);
  return out + " 行";
}

// The classes of the list without a sheet of their name, in list order.
std::vector<std::string> classes_without_sheet(host::Workbook& book,
                                               const std::vector<std::string>& classes) {
  std::vector<std::string> missing;
  for (const std::string& name : classes)
    if (!book.find_sheet(name)) missing.push_back(name);
  return missing;
}

std::string missing_sheet_text(const std::vector<std::string>& missing) {
  std::string names;
  for (const std::string& m : missing) names += (names.empty() ? "“" : "、“") + m + "”";
  return "设置表的班级名单中有 " + names +
         "，但工作簿中没有同名的班级工作表，程序无法继续执行。\n"
         "如果刚修改过班级名称，请单击设置表上的【确定修改班级名称】按钮（或运行宏 "
         "changeBJok）完成修改；否则请把班级工作表的名称改成与名单中的班级名称相同。";
}

// The hidden copy of a shared table: a name no copy of `classes` takes.
constexpr const char* kKeptTableSheet = "classes 本次共用";

thread_local SharedStudentTable* current_share = nullptr;

}  // namespace

SharedStudentTable::SharedStudentTable(host::Application& app) : app_(app), outer_(current_share) {
  current_share = this;
}

SharedStudentTable::~SharedStudentTable() {
  current_share = outer_;
  if (!kept_) return;
  // Best effort: a failure that ends the command early is what the user must see.
  try {
    remove_working_sheets(app_, app_.this_workbook(), {kKeptTableSheet});
  } catch (const host::HostError&) {
  }
}

void clsCopyTogether::copytogether() {
  collect();
}

bool clsCopyTogether::collect() {
  host::Application& app = host::attach();
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  host::Sheet& settings = model.settings();
  require_no_working_sheets(book, {kAllStudentSheet});

  const std::int32_t u = model.subject_count();
  const std::vector<std::string> classes = model.class_names();
  auto give_up = [&] {
    app.ui().message_box(kNoStudentText, host::mb::kOkOnly | host::mb::kCritical, kNoStudentTitle);
    remove_working_sheets(app, book, {kAllStudentSheet});
    settings.select();
    return false;
  };

  if (auto missing = classes_without_sheet(book, classes); !missing.empty()) {
    settings.select();
    app.ui().message_box(missing_sheet_text(missing), host::mb::kOkOnly | host::mb::kCritical,
                         kMissingSheetTitle);
    return false;
  }

  settings.select();
  SharedStudentTable* share = current_share;
  if (share && share->kept_) {
    if (host::Sheet* kept = book.find_sheet(kKeptTableSheet)) {
      host::Sheet& copy = book.copy_sheet(*kept, settings);
      copy.set_name(kAllStudentSheet);
      copy.set_visibility(host::Visibility::Visible);
      copy.select();
      copy.select_range(host::Rect::all());
      return true;
    }
    share->kept_ = false;
    settings.select();
  }
  host::Sheet& table = book.add_sheet();
  table.set_name(kAllStudentSheet);
  if (classes.empty()) return give_up();

  // Headings from the first class of the list, as values only.
  const std::int32_t width = u + 2;  // class, name, subjects
  model.class_sheet(classes.front()).copy({1, 1, 1, width});
  table.paste(kAllStudentHeadingRow, 2, host::PasteKind::Values);
  app.clear_cut_copy_mode();
  table.set_value(kAllStudentHeadingRow, 1, "序号");

  // Students beyond a class's count stay out, as the count says; rows without a name
  // are no students. The user hears of these, and of counts that are no count, in one
  // note, once in a menu item's run.
  std::string left_out, skipped, nameless;
  std::int32_t d = kAllStudentFirstRow;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const auto s = workbook::kClassListRow + static_cast<std::int32_t>(i);
    const StudentCount count = student_count(settings.value(s, 3));
    host::Sheet& sheet = model.class_sheet(classes[i]);
    if (!count.problem.empty()) {
      skipped += fmt::format("\n  {}：{}（设置表 C{}）", classes[i], count.problem, s);
      continue;
    }
    const ClassRows rows = class_rows(sheet, count.n, width);
    if (rows.beyond > 0)
      left_out += fmt::format("\n  {}：学生人数为 {}，班级工作表第 {} 行以下还有 {} 名学生没有计入",
                              classes[i], count.n, rows.last_taken, rows.beyond);
    if (!rows.nameless.empty())
      nameless += fmt::format("\n  {}：班级工作表{}", classes[i], row_list(rows.nameless));
    for (const auto& [first, last] : rows.runs) {
      const std::int32_t len = last - first + 1;
      sheet.copy({first, 1, last, width});
      table.select();
      table.paste(d, 2);
      app.clear_cut_copy_mode();
      // The class is the sheet's, whatever column A of a long class holds.
      host::Grid cls{
          len, 1, std::vector<host::Value>(static_cast<std::size_t>(len), host::Value(classes[i]))};
      table.set_values({d, 2, d + len - 1, 2}, cls);
      d += len;
    }
  }
  if (!left_out.empty() || !skipped.empty() || !nameless.empty()) {
    std::string note;
    auto add = [&note](const std::string& part) {
      note += std::string(note.empty() ? "" : "\n") + part;
    };
    if (!skipped.empty()) add("以下班级的学生人数无效，整个班级没有计入：" + skipped);
    if (!left_out.empty())
      add("以下班级的学生比设置表 C 列的学生人数多，多出的学生没有计入：" + left_out);
    if (!skipped.empty() || !left_out.empty())
      add("如要计入，请在设置表 C 列改正这些班级的学生人数。");
    if (!nameless.empty())
      add("以下行有成绩但没有姓名，不算学生，各报表都没有计入：" + nameless +
          "\n请在这些行填上学生姓名，或清除这些行。");
    if (host::first_in_item(note))
      app.ui().message_box(note, host::mb::kOkOnly | host::mb::kInformation, kCountNoteTitle);
  }

  // No student unless some collected row carries a name.
  bool any_name = false;
  if (d > kAllStudentFirstRow) {
    const host::Grid names = table.values({kAllStudentFirstRow, 3, d - 1, 3});
    for (const host::Value& v : names.cells) any_name = any_name || !v.is_empty_cell();
  }
  if (!any_name) return give_up();

  const std::int32_t total_col = u + 4, average_col = u + 5, rank_col = u + 6;
  table.set_value(kAllStudentHeadingRow, total_col, "总分");
  table.set_value(kAllStudentHeadingRow, average_col, "平均分");
  table.set_value(kAllStudentHeadingRow, rank_col,
                  model.setting(workbook::cell::kScopeWord).as_text() + "名次");

  const std::int32_t f = kAllStudentFirstRow;
  table.set_formula_r1c1(host::Rect::cell(f, total_col), fmt::format("=SUM(RC4:RC{})", u + 3));
  table.set_formula_r1c1(host::Rect::cell(f, average_col),
                         fmt::format("=ROUND(AVERAGE(RC4:RC{}),1)", u + 3));
  table.select();
  const std::int32_t last = report_util::MyFunction().TotalRow().to_int32();
  // Filling a single row would copy the headings above into it.
  if (last > f) table.fill_down({f, total_col, last, average_col});
  // Totals and averages read their own row alone: over a table of values the sort leaves
  // their results as they are, so they become values first, and the sort neither moves
  // them nor has them computed a second time.
  if (!table.may_hold_formulas({f, 2, last, u + 3})) {
    table.copy({f, total_col, last, average_col});
    table.paste(f, total_col, host::PasteKind::Values);
    app.clear_cut_copy_mode();
  }

  host::SortOptions by_total;
  by_total.keys = {{total_col, true}, {3, false}};
  by_total.header = true;
  table.sort({kAllStudentHeadingRow, 1, last, average_col}, by_total);

  table.set_formula_r1c1(host::Rect::cell(f, rank_col),
                         fmt::format("=RANK(RC[-2],R{}C[-2]:R{}C[-2],0)", f, last));
  if (last > f) table.fill_down({f, rank_col, last, rank_col});

  // Values only from here on.
  const host::Rect used = table.used_range();
  table.copy(used);
  table.paste(used.top, used.left, host::PasteKind::Values);
  app.clear_cut_copy_mode();
  if (share && !book.find_sheet(kKeptTableSheet)) {
    host::Sheet& kept = book.copy_sheet(table, book.sheet(book.sheet_count()));
    kept.set_name(kKeptTableSheet);
    kept.set_visibility(host::Visibility::Hidden);
    share->kept_ = true;
    table.select();
  }
  table.select_range(host::Rect::all());
  return true;
}

bool require_students(host::Application& app) {
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  host::Sheet& settings = model.settings();
  const std::vector<std::string> classes = model.class_names();
  for (std::size_t i = 0; i < classes.size(); ++i) {
    host::Sheet* sheet = model.book().find_sheet(classes[i]);
    const StudentCount count =
        student_count(settings.value(workbook::kClassListRow + static_cast<std::int32_t>(i), 3));
    if (sheet && count.problem.empty() && class_rows(*sheet, count.n, 2).taken > 0) return true;
  }
  app.ui().message_box(kNoStudentText, host::mb::kOkOnly | host::mb::kCritical, kNoStudentTitle);
  return false;
}

bool collect_with_screen_off(host::Application& app) {
  app.set_screen_updating(false);
  if (clsCopyTogether().collect()) return true;
  app.set_screen_updating(true);
  return false;
}

void end_report_run(host::Application& app, workbook::Model& model,
                    std::initializer_list<const char*> working_sheets) {
  remove_working_sheets(app, model.book(), working_sheets);
  model.settings().select();
  app.set_screen_updating(true);
}

}  // namespace prepare
