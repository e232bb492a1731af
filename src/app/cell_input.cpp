#include "app/cell_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/text_width.hpp"
#include "fileio/fileio.hpp"
#include "workbook/model.hpp"

namespace app {

namespace {

constexpr const char* kExample = "应写成 单元格=值，例如 设置!G5=期中考试：";

// What the user can do about a locked cell of the settings sheet.
std::string settings_hint(std::int32_t row, std::int32_t col) {
  if (row == workbook::cell::kScopeWord.row && col == workbook::cell::kScopeWord.col)
    return "统计范围（名次标题的“镇”“校”等字）是本机的安装设置，每次打开工作簿时写入这里。"
           "要改用“校”，请运行一次 scorvane config scope 校（可选 县、片区、镇、乡、校），"
           "以后的命令都会使用它。";
  if (col == 1 && row >= workbook::kClassListRow)
    return "班级名称要这样修改：先运行菜单项“修改班级名称”，再写入新的名称，最后运行宏 "
           "changeBJok（即设置表上的【确定修改班级名称】按钮）确认。";
  if (row == workbook::kSubjectRow && col >= workbook::kSubjectColumn &&
      col < workbook::kSubjectColumn + workbook::kMaxSubjects)
    return "学科名称要这样修改：先运行菜单项“修改学科名称”，再写入新的名称，最后运行宏 "
           "changeXKok（即设置表上的【确定修改学科名称】按钮）确认。";
  return "设置表中只有输入格可以写入（如 C5 单位名称、G5 考试名称、E9 起的优生标准、C 列"
         "学生人数、D 列统分人数、报表开关）；其余单元格由程序维护。";
}

std::string refusal(host::Sheet& sheet, const std::string& address, std::int32_t row,
                    std::int32_t col) {
  std::string text = "工作表“" + sheet.name() + "”受保护，单元格 " + address + " 不能写入。";
  if (sheet.name() == workbook::kSettingsSheet) return text + settings_hint(row, col);
  return text + "这张工作表由程序维护，请不要直接修改。";
}

}  // namespace

host::Value typed_value(const std::string& text) {
  if (text.empty()) return host::Value();
  if (text[0] == '\'') return host::Value(text.substr(1));
  const char* begin = text.c_str();
  char* end = nullptr;
  double d = std::strtod(begin, &end);
  bool numeric = end != begin && *end == '\0' && text.find_first_of("xXpP") == std::string::npos &&
                 text.find_first_not_of(" \t") == 0;
  if (numeric && std::isfinite(d)) return host::Value(d);
  return host::Value(text);
}

namespace {

struct CellTarget {
  host::Sheet* sheet;
  std::string address;  // without the sheet
  host::Rect rect;
};

// "设置!A21", "'高一(1)班'!B2" or "A1" (the active sheet): one cell of `book`.
CellTarget cell_target(host::Workbook& book, const std::string& where) {
  const std::size_t bang = where.rfind('!');
  CellTarget t{&book.active_sheet(), where, {}};
  if (bang != std::string::npos) {
    std::string name = where.substr(0, bang);
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
      name = name.substr(1, name.size() - 2);
    t.sheet = book.find_sheet(name);
    if (!t.sheet)
      throw CellInputError(
          "工作簿中没有名为“" + host::quote_input(name) + "”的工作表：" + host::quote_input(where),
          true);
    t.address = where.substr(bang + 1);
  }
  try {
    t.rect = host::parse_address(t.address);
  } catch (const host::HostError&) {
    throw CellInputError("“" + host::quote_input(t.address) + "”不是单元格地址（例如 B2）：" +
                             host::quote_input(where),
                         true);
  }
  if (t.rect.top != t.rect.bottom || t.rect.left != t.rect.right)
    throw CellInputError("一次只能写一个单元格：" + host::quote_input(where), true);
  return t;
}

}  // namespace

std::string shown_cell(host::Workbook& book, const std::string& where) {
  const CellTarget t = cell_target(book, where);
  const host::Value v = t.sheet->value(t.rect.top, t.rect.left);
  std::string text = where + "：" + (v.is_empty() ? "（空）" : v.as_text());
  if (auto f = t.sheet->formula_a1(t.rect.top, t.rect.left)) text += "（公式 " + *f + "）";
  return text;
}

void type_into_cell(host::Workbook& book, const std::string& assignment) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0)
    throw CellInputError(kExample + host::quote_input(assignment), true);
  const std::string where = assignment.substr(0, eq), text = assignment.substr(eq + 1);
  const CellTarget target = cell_target(book, where);
  host::Sheet* sheet = target.sheet;
  const std::string& address = target.address;
  const host::Rect& r = target.rect;
  if (sheet->is_protected() && sheet->format(r.top, r.left).locked)
    throw CellInputError(refusal(*sheet, address, r.top, r.left), false);
  const host::Value value = typed_value(text);
  if (value.is_text()) {
    const auto chars = static_cast<std::size_t>(engine::code_points(value.as_text()));
    if (chars > fileio::kMaxCellChars)
      throw CellInputError("单元格 " + host::quote_input(where) + " 的文字有 " +
                               std::to_string(chars) + " 个字符，超过单元格最多能保存的 " +
                               std::to_string(fileio::kMaxCellChars) + " 个字符；请缩短后再写入。",
                           false);
  }
  // A cell with a drop-down list takes one of its choices (or nothing), as the
  // spreadsheet refuses other input typed there.
  const std::vector<std::string> choices = sheet->list_validation(r.top, r.left);
  if (!choices.empty() && !value.is_empty() &&
      std::find(choices.begin(), choices.end(), value.as_text()) == choices.end()) {
    std::string listed;
    for (const std::string& c : choices) listed += (listed.empty() ? "“" : "”、“") + c;
    throw CellInputError("单元格 " + host::quote_input(where) + " 只能填 " + listed + "”，不能填“" +
                             host::quote_input(text) + "”。",
                         false);
  }
  sheet->set_value(r.top, r.left, value);
}

}  // namespace app
