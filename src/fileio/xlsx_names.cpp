#include "fileio/xlsx_names.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

// The value of attribute `attr` in the start tag at xml[from, to), as written.
std::string attribute_in(const std::string& xml, std::size_t from, std::size_t to,
                         std::string_view attr) {
  const std::string key = fmt::format(" {}=\"", attr);
  std::size_t at = xml.find(key, from);
  if (at == std::string::npos || at > to) return {};
  at += key.size();
  std::size_t end = xml.find('"', at);
  return end == std::string::npos || end > to ? std::string() : xml.substr(at, end - at);
}

bool written_by_library(const std::string& xml, std::size_t from, std::size_t to,
                        const NameElement& n) {
  for (std::size_t at = xml.find("<definedName ", from); at != std::string::npos && at < to;
       at = xml.find("<definedName ", at + 1)) {
    std::size_t gt = xml.find('>', at);
    if (gt == std::string::npos || gt > to) break;
    std::string local = attribute_in(xml, at, gt, "localSheetId");
    long id = local.empty() ? -1 : std::strtol(local.c_str(), nullptr, 10);
    if (id == n.local &&
        engine::same_sheet_name(attribute_in(xml, at, gt, "name"), xml_escape(n.name)))
      return true;
  }
  return false;
}

}  // namespace

bool kept_name_attribute(std::string_view attr) {
  for (std::string_view k : {"comment", "customMenu", "description", "help", "statusBar", "hidden",
                             "function", "vbProcedure", "xlm", "functionGroupId", "shortcutKey",
                             "publishToServer", "workbookParameter"})
    if (attr == k) return true;
  return false;
}

NameElement name_element(const engine::DefinedName& d, long local) {
  NameElement e{d.name, local, {}};
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& kv : d.attributes)
    if (kept_name_attribute(kv.first)) kept.push_back(kv);
  e.xml = fmt::format("<definedName name=\"{}\"{}{}>{}</definedName>", xml_escape(d.name),
                      local >= 0 ? fmt::format(" localSheetId=\"{}\"", local) : "",
                      attributes_xml(kept), xml_escape(d.refers_to));
  return e;
}

std::vector<NameElement> defined_name_elements(const engine::Workbook& wb) {
  std::vector<NameElement> out;
  for (const engine::DefinedName& d : wb.defined_names) {
    if (d.name == "_xlnm.Print_Area" || d.name.empty()) continue;
    long local = -1;
    if (d.sheet != engine::kNoSheet) {
      const engine::Sheet* s = wb.find_sheet_id(d.sheet);
      if (!s) continue;
      local = static_cast<long>(wb.index_of(*s));
    }
    out.push_back(name_element(d, local));
  }
  return out;
}

bool insert_defined_names(std::string& xml, const std::vector<NameElement>& names) {
  if (names.empty()) return true;
  std::size_t open = xml.find("<definedNames>");
  std::size_t close = xml.find("</definedNames>");
  if (open == std::string::npos || close == std::string::npos) {
    std::size_t sheets = xml.find("</sheets>");
    if (sheets == std::string::npos) return false;
    open = close = sheets + std::string_view("</sheets>").size();
    xml.insert(open, "<definedNames></definedNames>");
    close += std::string_view("<definedNames>").size();
  }
  std::string added;
  for (const NameElement& n : names)
    if (!written_by_library(xml, open, close, n)) added += n.xml;
  xml.insert(close, added);
  return true;
}

}  // namespace fileio
