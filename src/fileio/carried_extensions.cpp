#include "fileio/carried_extensions.hpp"

#include <algorithm>

#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

bool same_uri(std::string_view a, std::string_view b) {
  return lower_ascii(a) == lower_ascii(b);
}

}  // namespace

bool read_sheet_extension(std::string_view uri) {
  static constexpr std::string_view kRead[] = {
      "{78C0D931-6437-407d-A8EE-F0AAD7539E65}",  // x14:conditionalFormattings
      "{05C60535-1F16-4fd2-B633-F4F36F0B64E0}",  // x14:sparklineGroups
      "{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}",  // x14:dataValidations
      "{A8765BA9-456A-4dab-B4F3-ACF838C121DE}",  // x14:slicerList
      "{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}",  // x15:slicerList (of tables)
      "{7E03D99C-DC04-49d9-9315-930204A7B6E9}",  // x15:timelineRefs
  };
  for (std::string_view known : kRead)
    if (same_uri(uri, known)) return true;
  return false;
}

std::vector<std::string> kept_sheet_extensions(std::string_view xml,
                                               const std::vector<std::string>& uris, bool& lost) {
  std::vector<std::string> out;
  std::size_t found = 0;
  for (ExtensionEntry& e : extension_entries(xml)) {
    if (std::none_of(uris.begin(), uris.end(),
                     [&](const std::string& u) { return same_uri(u, e.uri); }))
      continue;
    ++found;
    if (names_relationships(e.xml))
      lost = true;
    else
      out.push_back(std::move(e.xml));
  }
  if (found < uris.size()) lost = true;
  return out;
}

std::vector<ExtensionEntry> extension_entries(std::string_view xml) {
  std::vector<ExtensionEntry> out;
  const std::size_t list = sheet_tail(xml);
  if (list == std::string_view::npos || xml.compare(list, 7, "<extLst") != 0) return out;
  const std::size_t root = root_start(xml);
  if (root == std::string_view::npos) return out;
  const std::string declarations = namespace_declarations(xml, root);
  for (auto [start, end] : child_elements(xml, list)) {
    std::string_view ext = xml.substr(start, end - start);
    if (local_name(element_name_at(ext, 0)) != "ext") continue;
    std::string_view tag = ext.substr(0, start_tag_end(ext, 0));
    out.push_back({unescape_xml(attribute_value(tag, "uri")),
                   with_namespaces(std::string(ext), declarations)});
  }
  return out;
}

bool names_relationships(std::string_view ext) {
  for (const std::string& prefix : relationship_prefixes(ext))
    if (ext.find(" " + prefix) != std::string_view::npos) return true;
  return false;
}

bool insert_extensions(std::string& xml, const std::string& entries) {
  if (entries.empty()) return true;
  const std::size_t tail = sheet_tail(xml);
  if (tail == std::string::npos) return false;
  if (xml.compare(tail, 7, "<extLst") == 0) {
    const std::size_t close = xml.rfind("</extLst>");
    xml.insert(close, entries);
  } else {
    xml.insert(tail, "<extLst>" + entries + "</extLst>");
  }
  return true;
}

}  // namespace fileio
