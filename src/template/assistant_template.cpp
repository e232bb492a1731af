#include "template/assistant_template.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "host/automation.hpp"
#include "template/analysis_template.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"
#include "workbook/settings_buttons.hpp"
#include "workbook/sheet_names.hpp"

namespace tmpl {

namespace {

using host::Rect;
using host::Value;
namespace cell = workbook::cell;

constexpr std::int32_t kLastSubjectColumn = workbook::kSubjectColumn + workbook::kMaxSubjects - 1;
const host::Color kBlue = host::Color::from_rgb(0, 0, 255);

// The school's usual score lines as shares of the full mark.
const std::pair<std::int32_t, const char*> kLineRatios[] = {
    {kExcellentRow, "0.85"}, {kPassRow, "0.6"}, {kLowRow, "0.4"}};

// The report columns B..J of the switch rows, with the caption above them.
const char* const kReportCaptions[] = {"分班成绩", "优生统计", "单位分析", "学科分析", "班级分析",
                                       "成绩跟踪", "优生横向", "成绩条",   "历次成绩"};

bool is_language_subject(const std::string& s) {
  return s == "语文" || s == "数学" || s == "英语";
}

void bold(host::Sheet& s, const Rect& r, double size = 0) {
  host::FontChange f;
  f.bold = true;
  if (size > 0) f.size = size;
  s.set_font(r, f);
}

// How the settings sheet shows a teacher what is what: the cells to fill in have a
// light fill, the values the program keeps are grey italics, the title row is tall
// enough for its font, and the sheet prints in landscape.
void mark_settings_cells(host::Sheet& s, std::int32_t n) {
  const host::Color input_fill = host::Color::from_rgb(255, 250, 205);
  for (const Rect& r : {Rect::cell(cell::kUnitName.row, cell::kUnitName.col),
                        Rect::cell(cell::kExamName.row, cell::kExamName.col),
                        Rect{9, cell::kLimitKind.col, 9, kLastSubjectColumn},
                        Rect{kFullMarkRow, workbook::kSubjectColumn, kLowRow, kLastSubjectColumn},
                        Rect{n + 24, 2, n + 25, 10}})
    s.set_fill(r, input_fill);
  if (n > 0)
    s.set_fill({workbook::kClassListRow, 3, workbook::kClassListRow + n - 1, 4}, input_fill);

  host::FontChange kept;
  kept.italic = true;
  kept.color = host::Color::from_rgb(128, 128, 128);
  for (const Rect& r : {Rect::cell(cell::kScopeWord.row, cell::kScopeWord.col), Rect{2, 7, 2, 8},
                        Rect::cell(cell::kClassCount.row, cell::kClassCount.col),
                        Rect::cell(cell::kSubjectCount.row, cell::kSubjectCount.col),
                        Rect{11, workbook::kSubjectColumn, 11, kLastSubjectColumn}})
    s.set_font(r, kept);
  s.set_value(18, 1, "浅黄底色的单元格请填写；灰色斜体的数值由程序自动填写，不必修改。");

  // Labels beside a value stand right-aligned, so that a long one reaches into the
  // empty cell on its left rather than being cut off by the value.
  host::AlignmentChange right;
  right.horizontal = host::HAlign::Right;
  for (const Rect& r : {Rect::cell(2, 4), Rect::cell(2, 7), Rect::cell(5, 2), Rect::cell(5, 6)})
    s.set_alignment(r, right);

  s.set_row_height(1, 24);
  host::PageSetup page = s.page_setup();
  page.orientation = host::Orientation::Landscape;
  page.left_margin = page.right_margin = 36;
  page.top_margin = page.bottom_margin = 43;
  s.set_page_setup(page);
}

void build_settings(host::Sheet& s, const AssistantOptions& o) {
  const auto n = static_cast<std::int32_t>(o.classes.size());
  s.set_value(1, 1, "岚舟成绩分析助手 · 设置");
  bold(s, Rect::cell(1, 1), 16);
  s.set_value(2, 4, "统计范围：");
  s.set_value(2, 7, "新工作簿表数（程序用）：");
  s.set_value(5, 2, "单位名称：");
  s.set_value(cell::kUnitName.row, cell::kUnitName.col, o.unit);
  s.set_value(5, 6, "考试名称：");
  s.set_value(cell::kExamName.row, cell::kExamName.col, o.exam);

  s.set_value(8, 2, "班级数");
  s.set_value(8, 3, "学科数");
  s.set_value(8, 5, "优生标准");
  for (std::int32_t k = 1; k <= workbook::kMaxSubjects; ++k)
    s.set_value(8, workbook::kSubjectColumn + k - 1, "第" + std::to_string(k) + "档");
  s.set_value(cell::kClassCount.row, cell::kClassCount.col, n);
  s.set_value(cell::kSubjectCount.row, cell::kSubjectCount.col,
              static_cast<std::int32_t>(o.subjects.size()));
  s.set_value(cell::kLimitKind.row, cell::kLimitKind.col, "名次");
  s.set_list_validation(Rect::cell(cell::kLimitKind.row, cell::kLimitKind.col), {"总分", "名次"},
                        "优生标准", "请从下拉列表中选择“总分”或“名次”。");
  s.set_values({9, 6, 9, 8}, host::Grid{1, 3, {Value(10), Value(30), Value(50)}});
  s.set_value(10, 5, "“名次”：填前多少名；“总分”：填总分线");

  // Score lines per subject column; the analysis template reads them.
  s.set_value(11, 5, "各科分数线：");
  s.set_value(kFullMarkRow, 5, "满分：");
  s.set_value(kExcellentRow, 5, "优秀线：");
  s.set_value(kPassRow, 5, "及格线：");
  s.set_value(kLowRow, 5, "低分线：");
  for (std::int32_t k = 0; k < workbook::kMaxSubjects; ++k) {
    std::int32_t col = workbook::kSubjectColumn + k;
    std::string letter = host::column_name(col);
    s.set_value(11, col, "=IF(" + letter + "20=\"\",\"\"," + letter + "20)");
    bool big = k < static_cast<std::int32_t>(o.subjects.size()) &&
               is_language_subject(o.subjects[static_cast<std::size_t>(k)]);
    s.set_value(kFullMarkRow, col, big ? 150 : 100);
    // The lines follow the full mark at the usual ratios until a score is typed over them.
    const std::string full = letter + std::to_string(kFullMarkRow);
    for (const auto& [row, ratio] : kLineRatios)
      s.set_value(row, col, "=IF(ISNUMBER(" + full + ")," + full + "*" + ratio + ",\"\")");
  }
  s.set_value(16, 5,
              "优秀线、及格线、低分线默认为满分的 85%、60%、40%，随满分变化；也可直接填写分数。");
  s.set_value(
      17, 1,
      "说明：蓝色的班级名称和学科名称请用菜单【岚舟工具】中的“修改班级名称”“修改学科名称”修改。");

  s.set_value(workbook::kSubjectRow, 1, "班级名称");
  s.set_value(workbook::kSubjectRow, 3, "学生人数");
  s.set_value(workbook::kSubjectRow, 4, "统分人数");
  s.set_value(workbook::kSubjectRow, 5, "学科名称：");
  bold(s, {workbook::kSubjectRow, 1, workbook::kSubjectRow, 5});
  for (std::size_t k = 0; k < o.subjects.size(); ++k)
    s.set_value(workbook::kSubjectRow, workbook::kSubjectColumn + static_cast<std::int32_t>(k),
                o.subjects[k]);
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t row = workbook::kClassListRow + i;
    const std::string& name = o.classes[static_cast<std::size_t>(i)];
    s.set_value(row, 1, name);
    // Counts follow the class sheet until the user types a number over them.
    s.set_value(row, 3, workbook::student_count_formula(name));
    s.set_value(row, 4, "=C" + std::to_string(row));
  }
  host::FontChange blue;
  blue.color = kBlue;
  s.set_font(
      {workbook::kSubjectRow, workbook::kSubjectColumn, workbook::kSubjectRow, kLastSubjectColumn},
      blue);
  if (n > 0) s.set_font({workbook::kClassListRow, 1, workbook::kClassListRow + n - 1, 1}, blue);

  // The switch rows below the class list.
  std::int32_t heading = n + 23, one_button = n + 24, print = n + 25;
  s.set_value(heading, 1, "报表");
  s.set_value(one_button, 1, "一键分析：");
  s.set_value(print, 1, "自动打印：");
  for (std::int32_t c = 0; c < 9; ++c) {
    s.set_value(heading, 2 + c, kReportCaptions[c]);
    s.set_value(one_button, 2 + c, "是");
    s.set_value(print, 2 + c, "否");
  }
  bold(s, {heading, 1, heading, 10});
  s.set_list_validation({one_button, 2, print, 10}, {"是", "否"}, "报表开关",
                        "请从下拉列表中选择“是”或“否”。");
  s.set_value(
      n + 27, 1,
      "“一键分析”一行填“是”的报表由一键分析生成；“自动打印”一行填“是”的报表生成后打印一份。");

  // Only the input cells take typing while the sheet is protected.
  s.set_locked({cell::kUnitName.row, cell::kUnitName.col, cell::kUnitName.row, cell::kUnitName.col},
               false);
  s.set_locked({cell::kExamName.row, cell::kExamName.col, cell::kExamName.row, cell::kExamName.col},
               false);
  s.set_locked({9, cell::kLimitKind.col, 9, kLastSubjectColumn}, false);
  s.set_locked({kFullMarkRow, workbook::kSubjectColumn, kLowRow, kLastSubjectColumn}, false);
  if (n > 0) s.set_locked({workbook::kClassListRow, 3, workbook::kClassListRow + n - 1, 4}, false);
  s.set_locked({one_button, 2, print, 10}, false);

  s.set_column_width(1, 14);
  s.set_column_width(2, 10);
  s.set_column_width(3, 12);
  s.set_column_width(5, 12);
  s.set_column_width(7, 16);

  for (const workbook::ButtonSpec& b : workbook::settings_buttons())
    s.add_button(b.name, b.caption, b.macro, b.visible);
  mark_settings_cells(s, n);
}

void build_class_sheet(host::Sheet& s, const std::string& name,
                       const std::vector<std::string>& subjects) {
  s.set_value(1, 1, "班级");
  s.set_value(1, 2, "姓名");
  for (std::size_t k = 0; k < subjects.size() && k < workbook::kMaxSubjects; ++k)
    s.set_value(1, 3 + static_cast<std::int32_t>(k), subjects[k]);
  workbook::fill_class_column(s, name);
  bold(s, {1, 1, 1, 14});
  // Column A shows the whole class name; a short name keeps the usual width.
  s.autofit_columns(1, 1);
  s.set_column_width(1, std::max(s.column_width(1) + 1, 9.0));
}

void build_examinees(host::Sheet& s) {
  const char* headings[] = {"班级", "代码一", "代码二", "考号", "姓名"};
  for (std::int32_t c = 0; c < 5; ++c) s.set_value(1, 1 + c, headings[c]);
  s.set_comment(
      1, 1, "考生所在的班级，须与【设置】中的班级名称完全一致。相邻座位的考生尽量来自不同班级。");
  s.set_comment(1, 2, "考号的第一部分（如年级或入学年份代码），原样写入考号。");
  s.set_comment(1, 4, "考号由“考号生成”自动填写：代码一、代码二、考室代码和四位座号依次连接。");
  bold(s, {1, 1, 1, 5});
}

void build_rooms(host::Sheet& s) {
  s.set_value(1, 1, "考室名称");
  s.set_value(1, 2, "考室代码");
  s.set_value(1, 3, "座位数");
  s.set_comment(1, 2, "考室代码是考号的第三部分；以文本输入可保留开头的 0。");
  bold(s, {1, 1, 1, 3});
}

}  // namespace

std::vector<std::string> default_class_names(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("高一(" + std::to_string(i) + ")班");
  return out;
}

std::vector<std::string> default_subjects() {
  return {"语文", "数学", "英语"};
}

std::string check_options(const AssistantOptions& o) {
  if (o.classes.empty()) return "至少需要一个班级";
  if (o.classes.size() > 500) return "班级太多（至多 500 个）";
  if (o.subjects.size() > static_cast<std::size_t>(workbook::kMaxSubjects)) return "学科至多 12 个";
  const char* reserved[] = {workbook::kSettingsSheet,
                            kAnalysisSheet,
                            kExamineeSheet,
                            kRoomSheet,
                            kHistorySheet,
                            "成绩表",
                            "temp",
                            "classes",
                            "oneclass",
                            "rptclass",
                            "report",
                            "lastgrade"};
  std::vector<std::string> seen;
  for (const auto& c : o.classes) {
    std::string why = workbook::sheet_name_problem(c);
    if (!why.empty()) return "班级名称“" + c + "”不能作为工作表名：" + why;
    if (c.find_first_not_of("0123456789.") == std::string::npos)
      return "班级名称“" + c + "”不能为全数字";
    for (const char* r : reserved)
      if (host::same_name(c, r)) return "班级名称“" + c + "”与系统工作表重名";
    for (const auto& s : seen)
      if (host::same_name(s, c)) return "班级名称“" + c + "”重复";
    seen.push_back(c);
  }
  for (const auto& s : o.subjects) {
    if (s.empty()) return "学科名称不能为空";
    if (s.find_first_not_of("0123456789.") == std::string::npos)
      return "学科名称“" + s + "”不能为全数字";
  }
  return "";
}

void build_assistant(host::Application& app, host::Workbook& book, AssistantOptions o) {
  if (o.classes.empty()) o.classes = default_class_names(3);
  if (o.subjects.empty()) o.subjects = default_subjects();
  if (std::string why = check_options(o); !why.empty()) throw host::HostError(why);
  const std::string& password = app.settings().protection_password;

  // Build after the sheets the workbook came with, then drop those.
  std::vector<std::string> old;
  for (std::int32_t i = 1; i <= book.sheet_count(); ++i) old.push_back(book.sheet(i).name());
  host::Sheet* prev = &book.sheet(book.sheet_count());
  auto add = [&](const std::string& name) -> host::Sheet& {
    host::Sheet& s = book.add_sheet_after(*prev);
    s.set_name(name);
    prev = &s;
    return s;
  };
  // Every sheet first: the formulas refer to sheets by name.
  host::Sheet& settings = add(workbook::kSettingsSheet);
  std::vector<host::Sheet*> classes;
  for (const auto& c : o.classes) classes.push_back(&add(c));
  host::Sheet& examinees = add(kExamineeSheet);
  host::Sheet& rooms = add(kRoomSheet);
  host::Sheet& analysis = add(kAnalysisSheet);
  host::Sheet& history = add(kHistorySheet);
  build_settings(settings, o);
  // The start-up rewrites it on every open; a new workbook shows it already.
  settings.set_value(cell::kScopeWord.row, cell::kScopeWord.col, app.settings().scope_word);
  for (std::size_t i = 0; i < classes.size(); ++i)
    build_class_sheet(*classes[i], o.classes[i], o.subjects);
  build_examinees(examinees);
  build_rooms(rooms);
  build_analysis(analysis, o.classes, static_cast<std::int32_t>(o.subjects.size()));

  bool alerts = app.display_alerts();
  app.set_display_alerts(false);
  for (const auto& name : old) book.sheet(name).remove();
  app.set_display_alerts(alerts);

  history.set_visibility(host::Visibility::VeryHidden);
  analysis.protect(password, true);
  settings.protect(password, true);
  settings.select();
  settings.select_range(host::Rect::cell(cell::kExamName.row, cell::kExamName.col));
}

}  // namespace tmpl
