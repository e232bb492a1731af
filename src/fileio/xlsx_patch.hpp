#pragma once
// Edits of the XML that libxlsxwriter produced, for what its API cannot express
// (exact password hashes, very hidden sheets, free header texts, any active cell).

#include <string>
#include <string_view>

namespace fileio {

// Replaces the first <tag .../> or <tag ...>...</tag> element; false when absent.
bool replace_element(std::string& xml, std::string_view tag, std::string_view replacement);
// Turns the hidden state of the named sheet in workbook.xml into veryHidden.
bool make_very_hidden(std::string& workbook_xml, std::string_view sheet_name);
// Adds an Override to [Content_Types].xml.
void add_content_type(std::string& types_xml, std::string_view part_name,
                      std::string_view content_type);

}  // namespace fileio
