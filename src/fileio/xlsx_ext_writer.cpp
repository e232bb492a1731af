#include "fileio/xlsx_ext_writer.hpp"

#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

std::string sqref(const std::vector<engine::Rect>& ranges) {
  std::string out;
  for (const engine::Rect& r : ranges) {
    if (!out.empty()) out += ' ';
    out += engine::a1_name(r);
  }
  return out;
}

}  // namespace

std::string sheet_extensions_xml(const engine::Sheet& s) {
  std::string formats;
  for (const engine::ExtConditionalFormat& c : s.ext_conditional_formats) {
    if (c.ranges.empty() || c.xml.size() != c.formulas.size() + 1) continue;
    formats += "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/"
               "2006/main\"";
    for (const auto& [key, value] : c.attributes)
      formats += " " + key + "=\"" + xml_escape(value) + "\"";
    formats += ">";
    for (std::size_t i = 0; i < c.formulas.size(); ++i)
      formats += c.xml[i] + "<xm:f>" + xml_escape(c.formulas[i]) + "</xm:f>";
    formats += c.xml.back() + "<xm:sqref>" + sqref(c.ranges) +
               "</xm:sqref></x14:conditionalFormatting>";
  }
  if (formats.empty()) return {};
  return std::string("<ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"") +
         kX14Namespace + "\"><x14:conditionalFormattings>" + formats +
         "</x14:conditionalFormattings></ext>";
}

bool insert_sheet_extensions(std::string& xml, const std::string& extensions) {
  if (extensions.empty()) return true;
  std::size_t end = xml.rfind("</worksheet>");
  if (end == std::string::npos) return false;
  // The sheet's own list is its last element (rules hold lists of their own).
  const std::string_view close = "</extLst>";
  if (end >= close.size() && std::string_view(xml).substr(end - close.size(), close.size()) == close)
    xml.insert(end - close.size(), extensions);
  else
    xml.insert(end, "<extLst>" + extensions + "</extLst>");
  return true;
}

}  // namespace fileio
