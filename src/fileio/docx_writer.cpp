#include "fileio/docx_writer.hpp"

#include <cmath>
#include <cstdio>

#include "fileio/package_check.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

namespace {

constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

long twips(double points) {
  return std::lround(points * 20);
}

std::string border(const char* edge, const DocxBorder& b) {
  static const char* const kNames[] = {"single", "dashed", "dotted", "double", "none"};
  char color[8];
  std::snprintf(color, sizeof color, "%06X", b.color & 0xFFFFFF);
  std::string x = std::string("<w:") + edge + " w:val=\"" + kNames[static_cast<int>(b.line)] + "\"";
  if (b.line != DocxLine::None) {
    x += " w:sz=\"" + std::to_string(std::clamp(b.width, 2, 96)) + "\" w:space=\"0\" w:color=\"" +
         color + "\"";
  }
  return x + "/>";
}

std::string paragraph_runs(const std::string& text) {
  std::string x = "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr><w:r>";
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    x += "<w:t xml:space=\"preserve\">" + docx_escape(line) + "</w:t>";
    if (nl == std::string::npos) break;
    x += "<w:br/>";
    start = nl + 1;
  }
  return x + "</w:r></w:p>";
}

std::string styles_xml(const DocxDocument& doc) {
  std::string font = docx_escape(doc.font_name);
  std::string latin = doc.latin_font_name.empty() ? font : docx_escape(doc.latin_font_name);
  long half_points = std::lround(doc.font_size * 2);
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles "
             "xmlns:w=\"") +
         kW + "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + latin +
         "\" w:hAnsi=\"" + latin + "\" w:eastAsia=\"" + font + "\" w:cs=\"" + font + "\"/>" +
         (doc.bold ? "<w:b/><w:bCs/>" : "") + "<w:sz w:val=\"" + std::to_string(half_points) +
         "\"/><w:szCs w:val=\"" + std::to_string(half_points) +
         "\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
         "</w:pPr></w:pPrDefault></w:docDefaults>"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
         "w:val=\"Normal\"/>"
         "</w:style><w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name "
         "w:val=\"Normal Table\"/><w:tblPr><w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/>"
         "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style></w:styles>";
}

}  // namespace

std::string docx_document_xml(const DocxDocument& doc) {
  const double page_width = 595.3, page_height = 841.9;  // A4
  int columns = std::max(1, doc.columns);
  std::size_t ncols = 0;
  for (const auto& row : doc.cells) ncols = std::max(ncols, row.size());
  double text_width = page_width - doc.margin_left - doc.margin_right;
  double column_width = (text_width - doc.column_spacing * (columns - 1)) / columns;
  long cell_width = ncols ? twips(column_width / static_cast<double>(ncols)) : twips(column_width);

  std::string x =
      std::string(
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"") +
      kW + "\"><w:body>";
  if (ncols) {
    x += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>" +
         border("top", doc.top) + border("left", doc.left) + border("bottom", doc.bottom) +
         border("right", doc.right) + border("insideH", doc.inside_horizontal) +
         border("insideV", doc.inside_vertical) +
         "</w:tblBorders><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
    for (std::size_t c = 0; c < ncols; ++c)
      x += "<w:gridCol w:w=\"" + std::to_string(cell_width) + "\"/>";
    x += "</w:tblGrid>";
    for (const auto& row : doc.cells) {
      x += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
      for (std::size_t c = 0; c < ncols; ++c) {
        x += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(cell_width) +
             "\" w:type=\"dxa\"/></w:tcPr>";
        x += paragraph_runs(c < row.size() ? row[c] : "");
        x += "</w:tc>";
      }
      x += "</w:tr>";
    }
    x += "</w:tbl>";
  }
  // A paragraph must follow a table before the section properties.
  x += "<w:p/><w:sectPr><w:pgSz w:w=\"" + std::to_string(twips(page_width)) + "\" w:h=\"" +
       std::to_string(twips(page_height)) + "\"/><w:pgMar w:top=\"" +
       std::to_string(twips(doc.margin_top)) + "\" w:right=\"" +
       std::to_string(twips(doc.margin_right)) + "\" w:bottom=\"" +
       std::to_string(twips(doc.margin_bottom)) + "\" w:left=\"" +
       std::to_string(twips(doc.margin_left)) +
       "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/><w:cols w:num=\"" +
       std::to_string(columns) + "\" w:space=\"" + std::to_string(twips(doc.column_spacing)) +
       "\" w:equalWidth=\"1\"/></w:sectPr></w:body></w:document>";
  return x;
}

void write_docx(const DocxDocument& doc, const std::string& path, unsigned mode_limit) {
  // Desk labels are a new file each time: a link where it goes is replaced, not written through.
  replace_file(
      path,
      [&](const std::string& temp) {
        try {
          ZipWriter zip(temp, true);
          zip.put("[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" "
                  "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                  "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>");
          zip.put(
              "_rels/.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
          zip.put(
              "word/_rels/document.xml.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>");
          zip.put("word/document.xml", docx_document_xml(doc));
          zip.put("word/styles.xml", styles_xml(doc));
          zip.close();
        } catch (const std::runtime_error& e) {
          if (dynamic_cast<const SaveError*>(&e)) throw;
          throw SaveError(e.what());
        }
        check_package(temp);
      },
      mode_limit);
}

}  // namespace fileio
