#pragma once
// The conditional formats of a sheet's extension list (<x14:conditionalFormatting>):
// data bars' further settings, icon sets of chosen icons, rules naming other sheets.
// Read into the model as XML around their formulas; the parser hands over local names,
// so the elements get the prefixes the writer declares back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sheet_parts.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

// "A1:B2 D4" -> its rectangles (parts that are no reference are left out).
std::vector<engine::Rect> parse_sqref(std::string_view sqref);

class ExtRulesReader {
 public:
  explicit ExtRulesReader(std::vector<engine::ExtConditionalFormat>& out) : out_(out) {}
  // Called for what a sheet's <extLst> holds; true when the reader took it.
  bool start(std::string_view name, const XmlAttrs& a);
  bool end(std::string_view name);
  bool text(std::string_view s);

 private:
  std::string prefix(std::string_view name) const;

  std::vector<engine::ExtConditionalFormat>& out_;
  std::optional<engine::ExtConditionalFormat> current_;
  int dxf_depth_ = 0;  // inside a rule's <x14:dxf>, whose children are unprefixed
  bool collect_ = false;
  std::string text_;
};

}  // namespace fileio
