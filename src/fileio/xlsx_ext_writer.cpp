#include "fileio/xlsx_ext_writer.hpp"

#include <fmt/format.h>

#include "fileio/xlsx_rules_writer.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

std::string formula_xml(const std::string& f) {
  return fmt::format("<xm:f>{}</xm:f>", xml_escape(f));
}

const char* const kXmNamespace = "http://schemas.microsoft.com/office/excel/2006/main";

std::string sparklines_xml(const engine::Sheet& s) {
  std::string groups;
  for (const engine::SparklineGroup& g : s.sparkline_groups) {
    if (g.sparklines.empty()) continue;
    groups += fmt::format("<x14:sparklineGroup{}>{}", attributes_xml(g.attributes), g.colors);
    if (!g.date_range.empty()) groups += formula_xml(g.date_range);
    groups += "<x14:sparklines>";
    for (const engine::Sparkline& l : g.sparklines)
      groups += fmt::format("<x14:sparkline>{}<xm:sqref>{}</xm:sqref></x14:sparkline>",
                            formula_xml(l.source), engine::a1_name(l.place.row, l.place.col));
    groups += "</x14:sparklines></x14:sparklineGroup>";
  }
  if (groups.empty()) return {};
  return fmt::format(
      "<ext uri=\"{{05C60535-1F16-4fd2-B633-F4F36F0B64E0}}\" xmlns:x14=\"{}\">"
      "<x14:sparklineGroups xmlns:xm=\"{}\">{}</x14:sparklineGroups></ext>",
      kX14Namespace, kXmNamespace, groups);
}

}  // namespace

std::string attributes_xml(const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string out;
  for (const auto& [key, value] : attributes)
    out += fmt::format(" {}=\"{}\"", key, xml_escape(value));
  return out;
}

std::string sheet_extensions_xml(const engine::Sheet& s) {
  std::string formats;
  for (const engine::ExtConditionalFormat& c : s.ext_conditional_formats) {
    if (c.ranges.empty() || c.xml.size() != c.formulas.size() + 1) continue;
    formats += fmt::format("<x14:conditionalFormatting xmlns:xm=\"{}\"{}>", kXmNamespace,
                           attributes_xml(c.attributes));
    for (std::size_t i = 0; i < c.formulas.size(); ++i)
      formats += c.xml[i] + formula_xml(c.formulas[i]);
    formats += fmt::format("{}<xm:sqref>{}</xm:sqref></x14:conditionalFormatting>", c.xml.back(),
                           sqref(c.ranges));
  }
  std::string out;
  if (!formats.empty())
    out = fmt::format(
        "<ext uri=\"{{78C0D931-6437-407d-A8EE-F0AAD7539E65}}\" xmlns:x14=\"{}\">"
        "<x14:conditionalFormattings>{}</x14:conditionalFormattings></ext>",
        kX14Namespace, formats);
  out += sparklines_xml(s);
  for (const std::string& ext : s.carried_extensions) out += ext;
  return out;
}

}  // namespace fileio
