#pragma once
// What the model keeps of a sheet's extension list: its conditional formats
// (<x14:conditionalFormatting>: data bars' further settings, icon sets of chosen
// icons, rules naming other sheets), read as XML around their formulas, and its
// sparkline groups. The parser hands over local names, so the elements get the
// prefixes the writer declares back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sheet_parts.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

// An element's own attributes, decoded: namespace declarations and attributes of
// other namespaces (the parser gives them by local name) are left out.
std::vector<std::pair<std::string, std::string>> own_attributes(const XmlAttrs& a);
// "A1:B2 D4" -> its rectangles (parts that are no reference are left out).
std::vector<engine::Rect> parse_sqref(std::string_view sqref);

class ExtRulesReader {
 public:
  ExtRulesReader(std::vector<engine::ExtConditionalFormat>& formats,
                 std::vector<engine::SparklineGroup>& sparklines)
      : out_(formats), groups_(sparklines) {}
  // Called for what a sheet's <extLst> holds; true when the reader took it.
  bool start(std::string_view name, const XmlAttrs& a);
  bool end(std::string_view name);
  bool text(std::string_view s);

 private:
  std::string prefix(std::string_view name) const;
  bool group_start(std::string_view name, const XmlAttrs& a);
  void group_end(std::string_view name);

  std::vector<engine::ExtConditionalFormat>& out_;
  std::optional<engine::ExtConditionalFormat> current_;
  int dxf_depth_ = 0;  // inside a rule's <x14:dxf>, whose children are unprefixed
  std::vector<engine::SparklineGroup>& groups_;
  std::optional<engine::SparklineGroup> group_;
  std::optional<engine::Sparkline> sparkline_;
  bool collect_ = false;
  std::string text_;
};

}  // namespace fileio
