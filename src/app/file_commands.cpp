#include "app/file_commands.hpp"

#include <filesystem>

#include "engine/application.hpp"
#include "engine/number_text.hpp"
#include "fileio/docx_writer.hpp"
#include "fileio/fileio.hpp"

namespace app {

namespace {

std::string escape_text(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    switch (ch) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string cell_text(const engine::Value& v) {
  switch (v.type()) {
    case engine::Value::Type::Empty:
      return "";
    case engine::Value::Type::Number:
      return engine::format_general(v.number());
    case engine::Value::Type::Text:
      return escape_text(v.text());
    case engine::Value::Type::Bool:
      return v.boolean_value() ? "TRUE" : "FALSE";
    case engine::Value::Type::Error:
      return std::string(engine::error_text(v.error_code()));
  }
  return "";
}

// "'设置'!A1:C3", "设置!B9", "A1" -> sheet and rectangle.
std::pair<engine::Sheet*, engine::Rect> resolve_range(engine::Workbook& wb,
                                                      const std::string& text) {
  std::string sheet_part, ref = text;
  auto bang = text.rfind('!');
  if (bang != std::string::npos) {
    sheet_part = text.substr(0, bang);
    ref = text.substr(bang + 1);
    if (sheet_part.size() >= 2 && sheet_part.front() == '\'' && sheet_part.back() == '\'') {
      std::string unq;
      for (std::size_t i = 1; i + 1 < sheet_part.size(); ++i) {
        unq += sheet_part[i];
        if (sheet_part[i] == '\'' && sheet_part[i + 1] == '\'') ++i;
      }
      sheet_part = unq;
    }
  }
  engine::Sheet* s = sheet_part.empty() ? &wb.active_sheet() : wb.find_sheet(sheet_part);
  if (!s) throw engine::Error("工作簿中没有名为“" + engine::quote_input(sheet_part) + "”的工作表");
  auto rect = engine::parse_a1_rect(ref);
  if (!rect) throw engine::Error("区域“" + engine::quote_input(text) + "”无效");
  std::int32_t bottom = rect->bottom, right = rect->right;
  // Whole columns or rows print only as far as the sheet is used.
  engine::Rect used = s->used_range();
  if (rect->top == 1 && rect->bottom == engine::kMaxRows) bottom = std::max(used.bottom, rect->top);
  if (rect->left == 1 && rect->right == engine::kMaxCols) right = std::max(used.right, rect->left);
  return {s, engine::Rect{rect->top, rect->left, bottom, right}};
}

}  // namespace

std::string repairs_text(const std::string& file, const std::vector<std::string>& repairs) {
  if (repairs.empty()) return "";
  std::string text = "注意：文件“" + file + "”有损坏之处，已按以下方式修复后打开：\n";
  for (const std::string& r : repairs) text += "  · " + r + "\n";
  return text;
}

void tell_uncomputed(const engine::Workbook& wb, std::ostream& err) {
  auto names = wb.uncomputed_functions();
  if (names.empty()) return;
  err << "注意：本程序不计算以下函数，用到它们的单元格显示文件中保存的结果：";
  for (std::size_t i = 0; i < names.size(); ++i) err << (i ? "、" : "") << names[i];
  err << "\n";
}

int calc_command(const std::string& file, const std::vector<std::string>& ranges, std::ostream& out,
                 std::ostream& err) {
  try {
    engine::Application app;
    engine::Workbook& wb = fileio::open_workbook(app, file);
    err << repairs_text(file, wb.repairs);
    tell_uncomputed(wb, err);
    std::vector<std::pair<engine::Sheet*, engine::Rect>> resolved;
    for (const auto& r : ranges) resolved.push_back(resolve_range(wb, r));
    for (const auto& [sheet, rect] : resolved) {
      if (rect.size() > 10'000'000) throw engine::Error("区域太大，无法输出");
      for (std::int32_t row = rect.top; row <= rect.bottom; ++row) {
        std::string line;
        for (std::int32_t col = rect.left; col <= rect.right; ++col) {
          if (col > rect.left) line += '\t';
          line += cell_text(sheet->value(row, col));
        }
        out << line << '\n';
      }
    }
    out.flush();
    return 0;
  } catch (const engine::Error& e) {
    err << "错误：" << e.what() << '\n';
    return 1;
  }
}

std::string xlsx_name_problem(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".xlsx") return "";
  return "“" + path +
         "”不是 .xlsx 文件名：本程序只能写 .xlsx 格式的工作簿，请把文件名改为以 .xlsx 结尾。";
}

int convert_command(const std::string& in, const std::string& out, std::ostream& err) {
  if (std::string why = xlsx_name_problem(out); !why.empty()) {
    err << why << '\n';
    return 2;
  }
  try {
    engine::Application app;
    engine::Workbook& wb = fileio::open_workbook(app, in);
    err << repairs_text(in, wb.repairs);
    tell_uncomputed(wb, err);
    fileio::save_workbook(wb, out);
    return 0;
  } catch (const engine::Error& e) {
    err << "错误：" << e.what() << '\n';
    return 1;
  }
}

int debug_docx_command(const std::string& out, std::ostream& err) {
  fileio::DocxDocument doc;
  for (int r = 1; r <= 80; ++r)
    doc.cells.push_back({"座位 " + std::to_string(r), "考生" + std::to_string(r) + "\n高一(1)班"});
  doc.font_name = "WenQuanYi Zen Hei";
  doc.font_size = 12;
  doc.margin_left = doc.margin_right = doc.margin_top = doc.margin_bottom = 36;
  doc.columns = 4;
  doc.column_spacing = 12;
  doc.inside_horizontal = {fileio::DocxLine::Dashed, 4, 0x808080};
  try {
    fileio::write_docx(doc, out);
    return 0;
  } catch (const engine::Error& e) {
    err << "错误：" << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
