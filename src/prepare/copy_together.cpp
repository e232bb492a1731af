#include "prepare/copy_together.hpp"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "prepare/working_sheet.hpp"
#include "report_util/my_function.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr const char* kNoStudentText = "由于没有学生，程序无法继续执行！";
constexpr const char* kNoStudentTitle = "没有学生";

// The settings' student count of a class: a whole number, blank or text counting 0.
std::int32_t student_count(const host::Value& v) {
  if (!v.is_number()) return 0;
  return static_cast<std::int32_t>(std::lround(v.number()));
}

}  // namespace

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

  settings.select();
  host::Sheet& table = book.add_sheet();
  table.set_name(kAllStudentSheet);
  if (classes.empty()) return give_up();

  // Headings from the first class of the list, as values only.
  const std::int32_t width = u + 2;  // class, name, subjects
  model.class_sheet(classes.front()).copy({1, 1, 1, width});
  table.paste(kAllStudentHeadingRow, 2, host::PasteKind::Values);
  app.clear_cut_copy_mode();
  table.set_value(kAllStudentHeadingRow, 1, "序号");

  std::int32_t d = kAllStudentFirstRow;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const auto s = workbook::kClassListRow + static_cast<std::int32_t>(i);
    const std::int32_t n = student_count(settings.value(s, 3));
    if (n <= 0) continue;
    model.class_sheet(classes[i]).copy({2, 1, n + 1, width});
    table.select();
    table.paste(d, 2);
    app.clear_cut_copy_mode();
    d += n;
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
  table.select_range(host::Rect::all());
  return true;
}

}  // namespace prepare
