#include "fileio/xlsx_print_writer.hpp"

#include <string_view>

#include "fileio/carried_sheet_elements.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

void add_attribute(std::string& out, std::string_view name, std::string_view value) {
  out.append(" ").append(name).append("=\"").append(value).append("\"");
}

// Inserts `attributes` at the end of the start tag beginning at `at`.
void insert_attributes(std::string& xml, std::size_t at, std::string_view attributes) {
  std::size_t end = start_tag_end(xml, at);
  if (end == std::string::npos) return;
  end -= xml[end - 2] == '/' ? 2 : 1;
  xml.insert(end, attributes);
}

// The start of the first element named `tag`, npos when absent.
std::size_t find_start(std::string_view xml, std::string_view tag) {
  const std::string open = std::string("<").append(tag);
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next == ' ' || next == '>' || next == '/') return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string page_setup_attributes(const engine::PageSetup& page) {
  std::string out;
  if (page.black_and_white) add_attribute(out, "blackAndWhite", "1");
  if (page.draft) add_attribute(out, "draft", "1");
  if (!page.cell_comments.empty()) add_attribute(out, "cellComments", page.cell_comments);
  if (!page.print_errors.empty()) add_attribute(out, "errors", page.print_errors);
  return out;
}

bool add_page_setup_attributes(std::string& xml, const std::string& attributes) {
  if (attributes.empty()) return true;
  if (const std::size_t at = find_start(xml, "pageSetup"); at != std::string::npos) {
    insert_attributes(xml, at, attributes);
    return true;
  }
  return insert_sheet_elements(xml, {"<pageSetup" + attributes + "/>"});
}

bool needs_own_header_footer(const engine::PageSetup& page) {
  return page.different_odd_even || page.different_first || !page.even_header.empty() ||
         !page.even_footer.empty() || !page.first_header.empty() || !page.first_footer.empty() ||
         !page.header_scale_with_doc || !page.header_align_with_margins;
}

std::string header_footer_xml(const engine::PageSetup& page, const std::string& header,
                              const std::string& footer) {
  std::string out = "<headerFooter";
  if (page.different_odd_even) add_attribute(out, "differentOddEven", "1");
  if (page.different_first) add_attribute(out, "differentFirst", "1");
  if (!page.header_scale_with_doc) add_attribute(out, "scaleWithDoc", "0");
  if (!page.header_align_with_margins) add_attribute(out, "alignWithMargins", "0");
  out += ">";
  // In the order the format gives them; an empty text is left out.
  for (auto [name, text] : {std::pair<std::string_view, const std::string*>{"oddHeader", &header},
                            {"oddFooter", &footer},
                            {"evenHeader", &page.even_header},
                            {"evenFooter", &page.even_footer},
                            {"firstHeader", &page.first_header},
                            {"firstFooter", &page.first_footer}}) {
    if (text->empty()) continue;
    out.append("<").append(name).append(">").append(xml_escape(*text));
    out.append("</").append(name).append(">");
  }
  return out + "</headerFooter>";
}

void mark_filter_mode(std::string& xml) {
  if (const std::size_t at = find_start(xml, "sheetPr"); at != std::string::npos) {
    insert_attributes(xml, at, " filterMode=\"1\"");
    return;
  }
  const std::size_t root = root_start(xml);
  if (root == std::string::npos) return;
  const std::size_t end = start_tag_end(xml, root);
  if (end != std::string::npos) xml.insert(end, "<sheetPr filterMode=\"1\"/>");
}

}  // namespace fileio
