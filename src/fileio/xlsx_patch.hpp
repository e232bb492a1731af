#pragma once
// Edits of the XML that libxlsxwriter produced, for what its API cannot express
// (exact password hashes, very hidden sheets, free header texts, any active cell).

#include <string>
#include <string_view>
#include <unordered_map>

namespace fileio {

// Replaces the first <tag .../> or <tag ...>...</tag> element; false when absent.
bool replace_element(std::string& xml, std::string_view tag, std::string_view replacement);
// Replaces the children of the first <tag> element (a <tag .../> gets them); false
// when absent.
bool replace_children(std::string& xml, std::string_view tag, std::string_view children);
// Turns the hidden state of the named sheet in workbook.xml into veryHidden.
bool make_very_hidden(std::string& workbook_xml, std::string_view sheet_name);
// Marks the workbook as counting dates from 1904; false when it has no workbookPr.
bool use_1904_dates(std::string& workbook_xml);
// A cell's value as the library cannot write it: an error cell (type "e"), a boolean
// formula result (type "b") or a number in full precision (type empty).
struct CellFix {
  std::string type;
  std::string value;          // the <v> text, already in XML form
  bool drop_formula = false;  // a plain value cell written through a formula
  bool inline_text = false;   // `value` is the cell's own text (<is><t>), not a <v>
};
// Rewrites the cells named (by A1 reference) in a worksheet part, in one pass.
void fix_cells(std::string& sheet_xml, const std::unordered_map<std::string, CellFix>& fixes);
// Where a worksheet part's own <extLst> begins (its last child: conditional format
// rules hold lists of their own), else where the root element closes; npos when the
// part has no closing root.
std::size_t sheet_tail(std::string_view sheet_xml);
// Adds an Override to [Content_Types].xml.
void add_content_type(std::string& types_xml, std::string_view part_name,
                      std::string_view content_type);

}  // namespace fileio
