#include "fileio/xlsx_links_writer.hpp"

#include <algorithm>

#include "fileio/package.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr const char* kHyperlinkType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

}  // namespace

HyperlinksXml sheet_hyperlinks_xml(const engine::Sheet& s) {
  HyperlinksXml out;
  if (s.hyperlinks.empty()) return out;
  out.element = "<hyperlinks>";
  int n = 0;
  for (const engine::Hyperlink& h : s.hyperlinks) {
    out.element += "<hyperlink ref=\"" + engine::a1_name(h.ref) + "\"";
    if (!h.target.empty()) {
      const std::string rid = "rIdLink" + std::to_string(++n);
      out.element += " r:id=\"" + rid + "\"";
      // Relationship parts have no escapes of their own: control characters go.
      out.relationships += "<Relationship Id=\"" + rid + "\" Type=\"" + kHyperlinkType +
                           "\" Target=\"" + docx_escape(h.target) + "\" TargetMode=\"External\"/>";
    }
    if (!h.location.empty()) out.element += " location=\"" + xml_escape(h.location) + "\"";
    if (!h.tooltip.empty()) out.element += " tooltip=\"" + xml_escape(h.tooltip) + "\"";
    if (!h.display.empty()) out.element += " display=\"" + xml_escape(h.display) + "\"";
    out.element += "/>";
  }
  out.element += "</hyperlinks>";
  return out;
}

void insert_hyperlinks(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                       const HyperlinksXml& links) {
  if (links.element.empty()) return;
  auto at = std::min({sheet_xml.find("<printOptions"), sheet_xml.find("<pageMargins"),
                      sheet_xml.find("<pageSetup"), sheet_xml.find("</worksheet>")});
  if (at == std::string::npos) throw SaveError("无法写入超链接");
  sheet_xml.insert(at, links.element);
  add_sheet_relationships(zip, sheet_part, links.relationships);
}

void add_sheet_relationships(ZipWriter& zip, const std::string& sheet_part,
                             const std::string& relationships) {
  if (relationships.empty()) return;
  const std::string rels_name = rels_part(sheet_part);
  std::string rels = zip.has(rels_name)
                         ? zip.read(rels_name)
                         : "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                           "2006/relationships\"></Relationships>";
  auto close = rels.rfind("</Relationships>");
  if (close == std::string::npos) throw SaveError("无法写入工作表的关系");
  rels.insert(close, relationships);
  zip.put(rels_name, std::move(rels));
}

}  // namespace fileio
