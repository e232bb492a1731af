#include "workbook/model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace workbook {

namespace {
// A count cell as a whole number; anything that is no count reads as 0.
std::int32_t whole_number(const host::Value& v) {
  double d = v.as_number();
  if (!std::isfinite(d) || d <= 0) return 0;
  if (d > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::lround(d));
}
}  // namespace

Model::Model(host::Application& app) : app_(app) {}

host::Workbook& Model::book() {
  return app_.active_workbook();
}

host::Sheet& Model::settings() {
  host::Workbook& wb = book();
  if (host::Sheet* s = wb.find_sheet(kSettingsSheet)) return *s;
  throw host::HostError(not_assistant_text(wb.name()));
}

host::Value Model::setting(std::int32_t row, std::int32_t col) {
  return settings().value(row, col);
}

std::string Model::setting_text(cell::Pos p) {
  std::string text = setting(p).as_text();
  std::string_view rest = text;
  // Spaces, tabs and the ideographic space (U+3000) typed with a Chinese input method.
  while (!rest.empty()) {
    if (rest[0] == ' ' || rest[0] == '\t') {
      rest.remove_prefix(1);
    } else if (rest.substr(0, 3) == "\xE3\x80\x80") {
      rest.remove_prefix(3);
    } else {
      return text;
    }
  }
  return {};
}

std::int32_t Model::class_count() {
  return whole_number(setting(cell::kClassCount));
}

std::int32_t Model::subject_count() {
  return whole_number(setting(cell::kSubjectCount));
}

std::vector<std::string> Model::class_names() {
  std::vector<std::string> out;
  std::int32_t n = class_count();
  if (n <= 0) return out;
  host::Grid g = settings().values({kClassListRow, 1, kClassListRow + n - 1, 1});
  out.reserve(static_cast<std::size_t>(n));
  for (std::int32_t r = 0; r < g.rows; ++r) out.push_back(g.at(r, 0).as_text());
  return out;
}

std::vector<std::string> Model::subject_names() {
  std::vector<std::string> out;
  std::int32_t s = subject_count();
  if (s <= 0) return out;
  host::Grid g =
      settings().values({kSubjectRow, kSubjectColumn, kSubjectRow, kSubjectColumn + s - 1});
  out.reserve(static_cast<std::size_t>(s));
  for (std::int32_t c = 0; c < g.cols; ++c) out.push_back(g.at(0, c).as_text());
  return out;
}

host::Sheet& Model::class_sheet(const std::string& name) {
  if (host::Sheet* s = book().find_sheet(name)) return *s;
  throw host::HostError("设置表的班级名单中有“" + name +
                        "”，但工作簿中没有同名的班级工作表：请单击【确定修改班级名称】完成"
                        "班级名称的修改，或把班级工作表改成这个名称");
}

std::string not_assistant_text(const std::string& book_name) {
  return "“" + book_name + "”不是成绩分析助手工作簿：其中没有“" + kSettingsSheet +
         "”工作表，不能在其中运行本程序的命令。";
}

bool Model::print_switch(ReportColumn column) {
  return setting(class_count() + 25, static_cast<std::int32_t>(column)).as_text() == "是";
}

bool Model::one_button_switch(ReportColumn column) {
  return setting(class_count() + 24, static_cast<std::int32_t>(column)).as_text() == "是";
}

const std::string& Model::password() const {
  return app_.settings().protection_password;
}

void Model::write_settings(std::int32_t row, std::int32_t col, const host::Value& v) {
  host::Sheet& s = settings();
  unprotect(s);
  s.set_value(row, col, v);
  protect(s);
}

void Model::unprotect(host::Sheet& s) {
  s.unprotect(password());
}

void Model::protect(host::Sheet& s) {
  s.protect(password(), true);
}

}  // namespace workbook
