#include "engine_host/host_files.hpp"

#include "fileio/docx_writer.hpp"
#include "fileio/fileio.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <vector>

#include "engine/application.hpp"
#include "fileio/docx_writer.hpp"
#include "fileio/fileio.hpp"

extern char** environ;

namespace app {

engine::Workbook& open_workbook_file(engine::Application& app, const std::string& path) {
  return fileio::open_workbook(app, path);
}

void save_workbook_file(engine::Workbook& wb, const std::string& path, fileio::LinkAtPath link,
                        unsigned mode_limit) {
  fileio::save_workbook(wb, path, link, mode_limit);
}

namespace {

fileio::DocxBorder to_docx(const std::optional<host::LabelBorder>& b) {
  fileio::DocxBorder out;
  if (!b || b->style == host::BorderStyle::None) {
    out.line = fileio::DocxLine::None;
    return out;
  }
  switch (b->style) {
    case host::BorderStyle::Dashed:
      out.line = fileio::DocxLine::Dashed;
      break;
    case host::BorderStyle::Dotted:
      out.line = fileio::DocxLine::Dotted;
      break;
    case host::BorderStyle::Double:
      out.line = fileio::DocxLine::Double;
      break;
    default:
      out.line = fileio::DocxLine::Single;
      break;
  }
  out.width = b->width_eighths;
  out.color =
      static_cast<std::uint32_t>(std::stoul(b->color.empty() ? "0" : b->color, nullptr, 16));
  return out;
}

}  // namespace

void save_label_document(const host::LabelDocument& doc, const std::string& path,
                         unsigned mode_limit) {
  fileio::DocxDocument d;
  d.cells = doc.cells;
  d.font_name = doc.font_name;
  d.latin_font_name = doc.latin_font_name;
  d.font_size = doc.font_size;
  d.bold = doc.bold;
  d.margin_left = doc.margin_left;
  d.margin_right = doc.margin_right;
  d.margin_top = doc.margin_top;
  d.margin_bottom = doc.margin_bottom;
  d.columns = doc.columns;
  d.column_spacing = doc.column_spacing;
  d.left = to_docx(doc.left);
  d.right = to_docx(doc.right);
  d.top = to_docx(doc.top);
  d.bottom = to_docx(doc.bottom);
  d.inside_horizontal = to_docx(doc.inside_horizontal);
  d.inside_vertical = to_docx(doc.inside_vertical);
  fileio::write_docx(d, path, mode_limit);
}

void run_print_command(const std::string& command, const std::string& file, int copies) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) throw engine::Error("打印命令为空");
  words.push_back(file);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (int i = 0; i < copies; ++i) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw engine::Error("无法运行打印命令“" + words.front() + "”");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw engine::Error("打印命令“" + words.front() + "”未能打印“" + file + "”");
    }
  }
}

}  // namespace app
