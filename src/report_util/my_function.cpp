#include "report_util/my_function.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host/attach.hpp"
#include "host/host.hpp"
#include "workbook/model.hpp"

namespace report_util {

namespace {
constexpr std::size_t kMaxComponentBytes = 200;  // well inside the usual 255-byte limit

bool is_reserved(unsigned char c) {
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7f;
  }
}

// Keeps the alerts setting as it was whatever happens in between.
class AlertsOff {
 public:
  explicit AlertsOff(host::Application& app) : app_(app), was_(app.display_alerts()) {
    app_.set_display_alerts(false);
  }
  ~AlertsOff() { app_.set_display_alerts(was_); }
  AlertsOff(const AlertsOff&) = delete;
  AlertsOff& operator=(const AlertsOff&) = delete;

 private:
  host::Application& app_;
  bool was_;
};

host::Sheet& active_sheet(host::Application& app) {
  return app.active_workbook().active_sheet();
}

}  // namespace

namespace {

// path_component without the length bound.
std::string clean_component(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    if (!is_reserved(c)) out.push_back(static_cast<char>(c));
  std::size_t start = out.find_first_not_of(". ");
  if (start == std::string::npos) return "";
  out.erase(0, start);
  while (!out.empty() && (out.back() == ' ')) out.pop_back();
  return out;
}

// At most `bytes` bytes from the front (or the back), never inside a character.
std::string utf8_head(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}
std::string utf8_tail(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t from = s.size() - bytes;
  while (from < s.size() && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) ++from;
  return s.substr(from);
}

constexpr std::string_view kEllipsis = "…";

}  // namespace

std::string file_error_reason(const std::error_code& ec) {
  switch (ec.value()) {
    case EACCES:
    case EPERM:
      return "权限不够";
    case ENOSPC:
      return "磁盘空间不足";
    case EROFS:
      return "磁盘是只读的";
    case ENOTDIR:
    case EEXIST:
      return "该位置已有同名的文件";
    case ENAMETOOLONG:
      return "文件名太长";
    default:
      return "系统错误（错误号 " + std::to_string(ec.value()) + "）";
  }
}

std::string path_component(const std::string& text) {
  return utf8_head(clean_component(text), kMaxComponentBytes);
}

std::string report_folder(host::Application& app) {
  host::Workbook& book = app.active_workbook();
  std::string base = book.path();
  if (base.empty()) base = std::filesystem::current_path().string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  workbook::Model m(app);
  std::string name = path_component(m.setting_text(workbook::cell::kExamName));
  if (name.empty()) name = kUnnamedExamFolder;
  return base + "/" + name;
}

std::string report_file_component(const std::string& title,
                                  const std::vector<std::string>& shared) {
  std::string name = clean_component(title);
  if (name.size() <= kMaxComponentBytes) return name;
  for (const std::string& part_text : shared) {
    std::string part = clean_component(part_text);
    std::size_t at = part.empty() ? std::string::npos : name.find(part);
    if (at == std::string::npos) continue;
    std::size_t rest = name.size() - part.size();
    // Keep a recognisable start of the shared part, at least a few characters.
    if (rest + kEllipsis.size() + 12 > kMaxComponentBytes) continue;
    std::string shortened =
        utf8_head(part, kMaxComponentBytes - rest - kEllipsis.size()) + std::string(kEllipsis);
    name.replace(at, part.size(), shortened);
    return name;
  }
  // No shared part to give: keep the beginning and the end, where reports differ.
  constexpr std::size_t kHead = 60;
  return utf8_head(name, kHead) + std::string(kEllipsis) +
         utf8_tail(name, kMaxComponentBytes - kHead - kEllipsis.size());
}

std::string with_workbook_extension(const std::string& path) {
  std::string tail = path.size() >= 5 ? path.substr(path.size() - 5) : path;
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (tail == ".xlsx") return path;
  return path + ".xlsx";
}

host::Variant MyFunction::TotalRow() {
  host::Application& app = host::attach();
  host::Sheet& s = active_sheet(app);
  auto [row, col] = s.last_cell();
  s.select_range(host::Rect::cell(row, col));
  return host::Variant(static_cast<std::int32_t>(row));
}

host::Variant MyFunction::TotalNumber(std::int16_t& column) {
  host::Application& app = host::attach();
  std::int32_t row = TotalRow().to_int32();
  host::Sheet& s = active_sheet(app);
  if (column < 1)
    throw host::HostError("应用程序定义或对象定义错误：列号 " + std::to_string(column));
  while (row >= 1 && s.value(row, column).is_empty_cell()) --row;
  // The column is empty all the way up: the host refuses row 0.
  if (row < 1)
    throw host::HostError("应用程序定义或对象定义错误：第 " + host::column_name(column) +
                          " 列没有非空单元格");
  return host::Variant(row);
}

host::Variant MyFunction::DelEmptyRow(std::int16_t& column, std::int16_t& row) {
  host::Application& app = host::attach();
  std::int32_t last = TotalRow().to_int32();
  host::Sheet& s = active_sheet(app);
  if (column < 1)
    throw host::HostError("应用程序定义或对象定义错误：列号 " + std::to_string(column));
  std::int32_t first = std::max<std::int32_t>(row, 1);
  if (last < first) return host::Variant();
  host::Grid g = s.values({first, column, last, column});
  std::vector<std::int32_t> doomed;
  for (std::int32_t r = last; r >= first; --r)
    if (g.at(r - first, 0).is_empty_cell()) doomed.push_back(r);
  // Bottom-up order: each deletion leaves the rows still to go in place.
  if (!doomed.empty()) s.delete_rows(doomed);
  return host::Variant();
}

host::Variant MyFunction::FontHVcenter() {
  host::Application& app = host::attach();
  host::Sheet& s = active_sheet(app);
  host::Rect all = host::Rect::all();
  s.select_range(all);
  host::FontChange f;
  f.name = "宋体";
  f.size = 10;
  f.strikethrough = f.superscript = f.subscript = f.outline = f.shadow = false;
  f.underline = host::Underline::None;
  f.color = host::Color{};
  s.set_font(all, f);
  host::AlignmentChange a;
  a.horizontal = host::HAlign::Center;
  a.vertical = host::VAlign::Center;
  a.wrap = false;
  a.orientation = 0;
  a.indent = 0;
  a.shrink_to_fit = true;
  a.reading_order = host::ReadingOrder::Context;
  s.set_alignment(all, a);
  s.merge(all, false);
  return host::Variant();
}

host::Variant MyFunction::TableLine() {
  host::Application& app = host::attach();
  host::Sheet& s = active_sheet(app);
  host::Rect sel = s.selection();
  using host::BorderIndex;
  host::BorderLine none;
  s.set_border(sel, BorderIndex::DiagonalDown, none);
  s.set_border(sel, BorderIndex::DiagonalUp, none);
  host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, host::Color{}};
  for (auto edge : {BorderIndex::EdgeLeft, BorderIndex::EdgeTop, BorderIndex::EdgeBottom,
                    BorderIndex::EdgeRight})
    s.set_border(sel, edge, thin);
  host::BorderLine hair{host::LineStyle::Continuous, host::BorderWeight::Hairline, host::Color{}};
  s.set_border(sel, BorderIndex::InsideVertical, hair);
  s.set_border(sel, BorderIndex::InsideHorizontal, hair);
  return host::Variant();
}

host::Variant MyFunction::MyPreDir() {
  host::Application& app = host::attach();
  std::string folder = report_folder(app);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directory(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
      throw host::HostError("路径/文件访问错误：无法创建文件夹 " + folder +
                            (ec ? "（" + file_error_reason(ec) + "）" : std::string()));
    }
  }
  return host::Variant(folder + "/");
}

host::Variant MyFunction::PageSet() {
  host::Application& app = host::attach();
  host::Sheet& s = active_sheet(app);
  host::PageSetup p = s.page_setup();
  p.paper_size = 9;
  p.center_horizontally = true;
  p.left_footer = std::string("&\"宋体,倾斜\"&6") + kProductName;
  p.right_footer = "&8页码：&P/&N";
  p.left_margin = p.right_margin = app.inches_to_points(0.39);
  p.top_margin = p.bottom_margin = app.inches_to_points(0.78);
  p.header_margin = p.footer_margin = app.inches_to_points(0.39);
  s.set_page_setup(p);
  return host::Variant();
}

std::string report_file_path(const std::string& reportname) {
  host::Application& app = host::attach();
  workbook::Model m(app);
  std::string unit = m.setting_text(workbook::cell::kUnitName);
  std::string exam = m.setting_text(workbook::cell::kExamName);
  const std::vector<std::string> shared = {unit + exam, exam, unit};
  // The file name is one component inside its folder: within the report folder the
  // whole rest is that component, so a title holding "/" or ".." stays inside it.
  std::string target;
  std::string folder = report_folder(app) + "/";
  if (reportname.compare(0, folder.size(), folder) == 0) {
    target = folder + report_file_component(reportname.substr(folder.size()), shared);
  } else {
    std::size_t slash = reportname.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : reportname.substr(0, slash + 1);
    target =
        dir + report_file_component(
                  slash == std::string::npos ? reportname : reportname.substr(slash + 1), shared);
  }
  if (target.empty() || target.back() == '/') target += "未命名报表";
  return with_workbook_extension(target);
}

std::string report_folder_path() {
  return report_folder(host::attach());
}

host::Variant MyFunction::ReportSaveAs(std::string& reportname) {
  host::Application& app = host::attach();
  const std::string target = report_file_path(reportname);

  auto [it, fresh] = saved_.emplace(target, reportname);
  if (!fresh && it->second != reportname) {
    throw host::HostError(
        "报表“" + host::quote_input(reportname) + "”与本次已保存的报表“" +
        host::quote_input(it->second) + "”会存成同一个文件“" +
        host::quote_input(std::filesystem::path(target).filename().string()) +
        "”：两者的名称去掉文件名中不能用的字符（或缩短）后相同。请修改班级或学科名称后重新生成");
  }

  host::Sheet& s = active_sheet(app);
  s.select_range(host::Rect::all());
  s.copy(host::Rect::all());
  host::Workbook& book = app.add_workbook();
  book.active_sheet().paste(1, 1);
  app.clear_cut_copy_mode();
  AlertsOff quiet(app);
  book.save_as(target);
  return host::Variant();
}

}  // namespace report_util
