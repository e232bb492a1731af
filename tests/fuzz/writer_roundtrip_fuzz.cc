// libFuzzer target: any texts written into a workbook (cell values, formula text
// results, comments, headers, the sheet name) are saved, read back and equal to what
// was typed; invalid UTF-8 comes back with U+FFFD in place of the bad bytes.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/workbook.hpp"
#include "fileio/fileio.hpp"
#include "fileio/xml_escape.hpp"

namespace {

// Fields separated by 0xFE bytes (never part of UTF-8, so texts keep their content).
std::vector<std::string> fields(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE)
      out.emplace_back();
    else
      out.back() += static_cast<char>(data[i]);
  }
  return out;
}

void expect(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Application app;
  static const std::string path = "/tmp/scorvane_writer_fuzz_" + std::to_string(getpid()) + ".xlsx";
  std::vector<std::string> texts = fields(data, size);
  if (texts.size() > 64) texts.resize(64);

  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  std::string sheet_name = fileio::valid_utf8(texts[0]);
  bool renamed = false;
  try {
    wb.rename_sheet(s, sheet_name);
    renamed = true;
  } catch (const engine::Error&) {
  }
  for (std::size_t i = 1; i < texts.size(); ++i) {
    auto row = static_cast<std::int32_t>(i);
    if (texts[i].empty()) continue;
    s.set_value(row, 1, engine::Value(texts[i]));
    s.set_formula(row, 2, "=A" + std::to_string(row));
    s.set_comment(row, 3, engine::Comment{texts[i], texts[i]});
  }
  // Header codes begin with '&', so only texts without one read back unchanged.
  if (texts.size() > 1 && texts[1].find('&') == std::string::npos)
    s.page_setup.left_header = texts[1];

  bool saved = true;
  try {
    fileio::write_xlsx(wb, path);
  } catch (const engine::Error&) {
    // The one refusal allowed: a sheet name whose stored form (escapes escaped)
    // outgrows the format's 31 characters.
    saved = false;
    expect(renamed && sheet_name.find("_x") != std::string::npos);
  }
  if (saved) {
    auto back = fileio::read_xlsx(app, path);
    engine::Sheet& b = back->sheet(0);
    if (renamed) expect(b.name() == sheet_name);
    for (std::size_t i = 1; i < texts.size(); ++i) {
      auto row = static_cast<std::int32_t>(i);
      if (texts[i].empty()) continue;
      engine::Value want(fileio::valid_utf8(texts[i]));
      expect(b.value(row, 1) == want);
      expect(b.value(row, 2) == want);
      auto c = b.comments().find({row, 3});
      expect(c != b.comments().end() && c->second.text == want.text() &&
             c->second.author == want.text());
    }
    if (texts.size() > 1 && texts[1].find('&') == std::string::npos)
      expect(b.page_setup.left_header == fileio::valid_utf8(texts[1]));
  }
  app.close_workbook(wb);
  ::unlink(path.c_str());
  return 0;
}
