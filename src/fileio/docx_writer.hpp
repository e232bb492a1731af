#pragma once
// A small .docx writer: one table of text cells laid out in evenly spaced text
// columns (desk labels and the like).

#include <cstdint>
#include <string>
#include <vector>

namespace fileio {

enum class DocxLine : std::uint8_t { Single, Dashed, Dotted, Double, None };

struct DocxBorder {
  DocxLine line = DocxLine::Single;
  int width = 4;            // eighths of a point
  std::uint32_t color = 0;  // 0xRRGGBB
};

struct DocxDocument {
  std::vector<std::vector<std::string>> cells;  // rows of text cells; '\n' breaks lines
  std::string font_name = "宋体";               // Chinese text
  std::string latin_font_name;                  // letters and digits; empty: font_name
  double font_size = 10.5;                      // points
  bool bold = false;
  double margin_left = 72, margin_right = 72, margin_top = 72, margin_bottom = 72;  // points
  int columns = 1;             // text columns of the section
  double column_spacing = 36;  // points between columns
  DocxBorder left, right, top, bottom, inside_horizontal, inside_vertical;
};

// Writes the document safely (see safe_save); throws engine::Error naming the path.
// `mode_limit`: the permission bits the file may have at most.
void write_docx(const DocxDocument& doc, const std::string& path, unsigned mode_limit = 0777);
// The main document part, for tests.
std::string docx_document_xml(const DocxDocument& doc);

}  // namespace fileio
