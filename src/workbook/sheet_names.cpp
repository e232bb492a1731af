#include "workbook/sheet_names.hpp"

#include "host/automation.hpp"

namespace workbook {

namespace {
std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

std::string sheet_name_problem(const std::string& name) {
  if (name.empty()) return "名称不能为空";
  if (code_points(name) > 31) return "名称不能超过 31 个字符";
  for (unsigned char c : name) {
    switch (c) {
      case ':':
      case '\\':
      case '/':
      case '?':
      case '*':
      case '[':
      case ']':
        return "名称不能含有 : \\ / ? * [ ] 这些字符";
      default:
        if (c < 0x20 || c == 0x7f) return "名称不能含有控制字符";
    }
  }
  if (name.front() == '\'' || name.back() == '\'') return "名称不能以单引号开头或结尾";
  if (host::same_name(name, "History")) return "“History”是保留的名称";
  return "";
}

std::string quoted_sheet(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

}  // namespace workbook
