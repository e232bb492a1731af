#pragma once
// The XML of a sheet's conditional formats and data validation, and of the
// difference formats they use, written straight into the parts the writing
// library produced (it cannot express every rule the engine keeps).

#include <string>
#include <vector>

#include "engine/sheet.hpp"

namespace fileio {

// <conditionalFormatting> elements followed by <dataValidations>, in the order the
// worksheet part requires; the rules' formats are appended to `dxfs` (the styles
// part's difference formats, indexed from 0 across all sheets).
std::string sheet_rules_xml(const engine::Sheet& s, std::vector<engine::FormatChange>& dxfs);

// Ranges as a sqref attribute or element holds them: "A1:B2 D4".
std::string sqref(const std::vector<engine::Rect>& ranges);

// <dxfs count="n">...</dxfs> for the styles part.
std::string dxfs_xml(const std::vector<engine::FormatChange>& dxfs);

// Puts the rules' XML into a worksheet part where the format wants it (after the
// merged cells, before hyperlinks and print settings); false when there is no place.
bool insert_sheet_rules(std::string& sheet_xml, const std::string& rules_xml);

}  // namespace fileio
