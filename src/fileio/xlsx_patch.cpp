#include "fileio/xlsx_patch.hpp"

#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

std::size_t find_start(const std::string& xml, std::string_view tag, std::size_t from) {
  std::string open(1, '<');
  open += tag;
  for (std::size_t at = xml.find(open, from); at != std::string::npos;
       at = xml.find(open, at + 1)) {
    char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next == ' ' || next == '/' || next == '>') return at;
  }
  return std::string::npos;
}

}  // namespace

bool replace_element(std::string& xml, std::string_view tag, std::string_view replacement) {
  std::size_t start = find_start(xml, tag, 0);
  if (start == std::string::npos) return false;
  std::size_t gt = xml.find('>', start);
  if (gt == std::string::npos) return false;
  std::size_t end = gt + 1;
  if (xml[gt - 1] != '/') {
    std::string close = "</" + std::string(tag) + ">";
    std::size_t c = xml.find(close, gt);
    if (c == std::string::npos) return false;
    end = c + close.size();
  }
  xml.replace(start, end - start, replacement);
  return true;
}

bool make_very_hidden(std::string& workbook_xml, std::string_view sheet_name) {
  // libxlsxwriter escapes attribute values the way xml_escape does for these
  // characters, so the escaped name matches exactly.
  std::string esc;
  for (char ch : sheet_name) {
    switch (ch) {
      case '&':
        esc += "&amp;";
        break;
      case '<':
        esc += "&lt;";
        break;
      case '>':
        esc += "&gt;";
        break;
      case '"':
        esc += "&quot;";
        break;
      default:
        esc += ch;
    }
  }
  std::string needle = "name=\"" + esc + "\"";
  for (std::size_t at = workbook_xml.find(needle); at != std::string::npos;
       at = workbook_xml.find(needle, at + 1)) {
    std::size_t open = workbook_xml.rfind('<', at);
    if (open == std::string::npos || workbook_xml.compare(open, 7, "<sheet ") != 0) continue;
    std::size_t close = workbook_xml.find('>', at);
    std::size_t state = workbook_xml.find("state=\"hidden\"", open);
    if (state == std::string::npos || state > close) return false;
    workbook_xml.replace(state, 14, "state=\"veryHidden\"");
    return true;
  }
  return false;
}

void add_content_type(std::string& types_xml, std::string_view part_name,
                      std::string_view content_type) {
  std::string o = "<Override PartName=\"" + xml_escape(part_name) + "\" ContentType=\"" +
                  xml_escape(content_type) + "\"/>";
  auto end = types_xml.rfind("</Types>");
  if (end == std::string::npos) return;
  types_xml.insert(end, o);
}

}  // namespace fileio
