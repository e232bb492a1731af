#include "prepare/import_grade.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "host/error.hpp"
#include "prepare/rpt_test_no.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr std::int32_t kFirstStudentRow = 2;
constexpr std::int32_t kNameColumn = 2;        // B of a class sheet
constexpr std::int32_t kLastScoreColumn = 14;  // N of a class sheet
constexpr std::int32_t kMasterClassColumn = 1;
constexpr std::int32_t kMasterNameColumn = 3;
constexpr std::int32_t kMasterLastColumn = 15;  // O: nothing is used right of it

constexpr const char* kClearText =
    "清空后，各班成绩表中的学生姓名和全部成绩都将被删除，且无法恢复。确实要清空各班成绩表吗？";
constexpr const char* kClearWithBackupText =
    "清空后，各班成绩表中的学生姓名和全部成绩都将被删除。工作簿保存时，原来的文件会保留在它旁边的"
    "“备份”文件夹中，需要时可从那里找回。确实要清空各班成绩表吗？";
constexpr const char* kClearTitle = "清空提示";
constexpr const char* kDoneText = "成绩导入成功完成！";
constexpr const char* kDoneTitle = "导入成功";
constexpr const char* kFailText =
    "其原因是“成绩表”不存在，或者是该“班级名称”与“设置”表中的名称不一致！";
constexpr const char* kFailTitle = "无法导入成绩";
constexpr const char* kCountTitle = "学生人数";

struct ClassSheet {
  std::string name;
  host::Sheet* sheet;
};

// Every class sheet of the class list, found before any of them is touched.
// HostError naming the first class without a sheet.
std::vector<ClassSheet> class_sheets(workbook::Model& model) {
  std::vector<ClassSheet> out;
  for (const auto& name : model.class_names()) out.push_back({name, &model.class_sheet(name)});
  return out;
}

// Empties the names and scores of every class sheet down to its last used row.
void clear_class_sheets(const std::vector<ClassSheet>& sheets) {
  for (const auto& c : sheets) {
    host::Sheet& s = *c.sheet;
    s.select();
    const std::int32_t bottom = std::max(workbook::kClassSheetLastRow, s.last_cell().first);
    s.clear_contents({kFirstStudentRow, kNameColumn, bottom, kLastScoreColumn});
    s.select_range(host::Rect::cell(kFirstStudentRow, kNameColumn));
  }
}

// The last row at or above the used area whose name cell (C) is not empty; 1 when
// there is none.
std::int32_t last_named_row(host::Sheet& s) {
  const std::int32_t bottom = s.last_cell().first;
  if (bottom < kFirstStudentRow) return 1;
  const host::Grid names =
      s.values({kFirstStudentRow, kMasterNameColumn, bottom, kMasterNameColumn});
  for (std::int32_t r = names.rows - 1; r >= 0; --r)
    if (!workbook::names_nobody(names.at(r, 0))) return r + kFirstStudentRow;
  return 1;
}

bool row_is_blank(const host::Grid& g, std::int32_t r) {
  if (!g.at(r, 0).is_empty()) return false;
  for (std::int32_t c = kMasterNameColumn - 1; c < g.cols; ++c)
    if (!g.at(r, c).is_empty()) return false;
  return true;
}

// The settings' student count of a class: a whole number, anything else counting 0.
std::int32_t stored_count(const host::Value& v) {
  if (!v.is_number() || !std::isfinite(v.number())) return 0;
  return static_cast<std::int32_t>(std::lround(v.number()));
}

// The reports take as many rows of a class sheet as its settings count says; where
// the imported rows differ, the user may bring the counts in line.
void offer_count_update(workbook::Model& model, const std::vector<ClassSheet>& sheets,
                        const std::map<std::string, std::int32_t>& imported) {
  host::Sheet& settings = model.settings();
  const std::int32_t n = static_cast<std::int32_t>(sheets.size());
  if (n == 0) return;
  const host::Grid stored =
      settings.values({workbook::kClassListRow, 3, workbook::kClassListRow + n - 1, 3});
  struct Change {
    std::int32_t row, count;
    std::string name;
  };
  std::vector<Change> changes;
  std::string lines;
  for (std::int32_t i = 0; i < n; ++i) {
    const auto it = imported.find(sheets[i].name);
    const std::int32_t now = it == imported.end() ? 0 : it->second;
    const std::int32_t before = stored_count(stored.at(i, 0));
    if (now == before) continue;
    changes.push_back({workbook::kClassListRow + i, now, sheets[i].name});
    lines += fmt::format("{}：设置中 {} 人，导入 {} 人\n", sheets[i].name, before, now);
  }
  if (changes.empty()) return;
  const std::string text =
      "以下班级导入的学生人数与【设置】中的学生人数不一致：\n" + lines +
      "各报表按【设置】中的学生人数取用各班学生。是否把这些班级的学生人数改为导入的人数？";
  const host::Answer a = model.app().ui().message_box(
      text, host::mb::kYesNo | host::mb::kQuestion | host::mb::kDefaultButton2, kCountTitle);
  if (a != host::Answer::Yes) return;
  model.unprotect(settings);
  // A count that is a formula becomes the template's own, which follows the class
  // sheet from now on; a typed count takes the imported number.
  for (const Change& c : changes) {
    if (settings.formula_r1c1(c.row, 3))
      settings.set_value(c.row, 3, workbook::student_count_formula(c.name));
    else
      settings.set_value(c.row, 3, c.count);
  }
  model.protect(settings);
}

}  // namespace

void clsImportGrade::ClearGrade() {
  host::Application& app = host::attach();
  const host::Answer a = app.ui().message_box(
      app.settings().saves_keep_backup ? kClearWithBackupText : kClearText,
      host::mb::kYesNo | host::mb::kExclamation | host::mb::kDefaultButton2, kClearTitle);
  if (a != host::Answer::Yes) return;
  app.set_screen_updating(false);
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  clear_class_sheets(class_sheets(model));
  app.set_screen_updating(true);
}

void clsImportGrade::ImportGrade() {
  host::Application& app = host::attach();
  app.set_screen_updating(false);
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  // The fixed text, then which sheet, class or row it is.
  auto fail = [&](const std::string& which) {
    app.ui().message_box(std::string(kFailText) + "\n" + which, host::mb::kOkOnly, kFailTitle);
    app.set_screen_updating(true);
  };

  // Everything is checked before any class sheet is emptied.
  host::Sheet* master = book.find_sheet(kMasterGradeSheet);
  std::vector<ClassSheet> sheets;
  for (const auto& name : model.class_names()) {
    host::Sheet* s = book.find_sheet(name);
    if (!s) return fail("“设置”表班级名单中的“" + name + "”没有同名的班级工作表。");
    sheets.push_back({name, s});
  }
  if (!master) return fail("工作簿中没有“成绩表”（请先运行“考号生成”）。");
  const std::int32_t s = model.subject_count();
  const std::int32_t last_col = std::min(kMasterLastColumn, kMasterNameColumn + std::max(0, s));
  master->select();
  const std::int32_t n = last_named_row(*master);
  if (n >= kFirstStudentRow) {
    const host::Grid rows = master->values({kFirstStudentRow, 1, n, last_col});
    for (std::int32_t r = 0; r < rows.rows; ++r) {
      const host::Value& cls = rows.at(r, 0);
      if (row_is_blank(rows, r)) continue;
      const std::string name = cls.is_empty_cell() ? std::string() : cls.as_text();
      const bool listed = std::any_of(sheets.begin(), sheets.end(),
                                      [&](const ClassSheet& c) { return c.name == name; });
      if (name.empty())
        return fail(fmt::format("“成绩表”第 {} 行没有填班级。", r + kFirstStudentRow));
      if (!listed)
        return fail(fmt::format("“成绩表”第 {} 行的班级“{}”不在“设置”表的班级名单中。",
                                r + kFirstStudentRow, host::quote_input(name)));
    }
  }

  std::map<std::string, std::int32_t> imported;
  std::string nameless;  // rows with scores but no name: no students
  try {
    clear_class_sheets(sheets);
    app.set_screen_updating(false);
    master->select();
    if (n >= kFirstStudentRow) {
      host::SortOptions by_class;
      by_class.keys = {{kMasterClassColumn, false}};
      by_class.header = true;
      master->sort({1, 1, n, kMasterLastColumn}, by_class);

      const host::Grid rows = master->values({kFirstStudentRow, 1, n, last_col});
      for (std::int32_t j = 0; j < rows.rows;) {
        std::int32_t i = j;
        while (i + 1 < rows.rows && rows.at(i + 1, 0) == rows.at(j, 0)) ++i;
        if (row_is_blank(rows, j)) break;  // blank rows sort last
        const std::string name = rows.at(j, 0).as_text();
        host::Sheet& target = book.sheet(name);
        const std::int32_t count = i - j + 1;
        host::Grid block{count, last_col - kMasterNameColumn + 1, {}};
        std::int32_t named = 0;
        for (std::int32_t r = j; r <= i; ++r) {
          const bool nobody = workbook::names_nobody(rows.at(r, kMasterNameColumn - 1));
          // A name of spaces arrives blank, so the class sheet's count skips it too.
          block.cells.push_back(nobody ? host::Value() : rows.at(r, kMasterNameColumn - 1));
          for (std::int32_t c = kMasterNameColumn; c < last_col; ++c)
            block.cells.push_back(rows.at(r, c));
          if (!nobody)
            ++named;
          else if (!row_is_blank(rows, r))
            nameless += fmt::format("\n  成绩表第 {} 行（{}，班级工作表第 {} 行）",
                                    r + kFirstStudentRow, name, r - j + kFirstStudentRow);
        }
        target.select();
        target.set_values({kFirstStudentRow, kNameColumn, kFirstStudentRow + count - 1,
                           kNameColumn + block.cols - 1},
                          block);
        workbook::fill_class_column(target, name, kFirstStudentRow + count - 1);
        imported[name] += named;
        j = i + 1;
      }
    }
  } catch (const host::HostError& e) {
    return fail(e.what());
  }

  model.settings().select();
  app.ui().message_box(kDoneText, host::mb::kOkOnly, kDoneTitle);
  app.set_screen_updating(true);
  if (!nameless.empty())
    app.ui().message_box("以下行有成绩但没有姓名，不算学生，各报表都不会计入：" + nameless +
                             "\n请在“成绩表”中填上这些学生的姓名后重新导入，或清除这些行。",
                         host::mb::kOkOnly | host::mb::kInformation, kCountTitle);
  offer_count_update(model, sheets, imported);
}

}  // namespace prepare
