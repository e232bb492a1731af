#pragma once
// The printing choices and sheet properties libxlsxwriter cannot write: written into
// the sheet part after the library made it.

#include <string>

#include "engine/sheet_parts.hpp"

namespace fileio {

// Attributes of <pageSetup> beyond the library's (" blackAndWhite=\"1\"", ...); empty
// for none.
std::string page_setup_attributes(const engine::PageSetup& page);
// Adds `attributes` to the part's <pageSetup> (one is made where the library wrote
// none); false when the part has no closing root.
bool add_page_setup_attributes(std::string& sheet_xml, const std::string& attributes);
// True when the headers and footers need more than the library writes (texts of even
// or first pages, or the odd ones not scaling or aligning with the page).
bool needs_own_header_footer(const engine::PageSetup& page);
// The whole <headerFooter>, with the odd pages' `header` and `footer` codes.
std::string header_footer_xml(const engine::PageSetup& page, const std::string& header,
                              const std::string& footer);
// Marks the sheet as having rows hidden by its filter.
void mark_filter_mode(std::string& sheet_xml);

}  // namespace fileio
