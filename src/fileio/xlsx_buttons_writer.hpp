#pragma once
// Command buttons as the standard legacy form buttons (VML shapes with their macro,
// named in the sheet's controls list), which spreadsheet programs keep.

#include <xlsxwriter.h>

#include <string>
#include <vector>

#include "engine/sheet.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// The target of the sheet's VML relationship in its relationships `rels_xml`, as a
// part name; "" when it has none.
std::string vml_part(const std::string& rels_xml, const std::string& sheet_part);

// Places the sheet's buttons through the library (caption, macro, name as the
// shape's alternative text), in a column right of the used range.
void insert_buttons(lxw_worksheet* ws, const engine::Sheet& s);

// Completes what the library cannot write: hidden buttons, and the controls list
// naming each button, with its property part. `sheet_xml` is the worksheet part
// `sheet_part` (the caller stores it), `types` the content types part (likewise);
// `next_control` numbers the property parts across the package.
void patch_buttons(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                   std::string& types, const std::vector<engine::CommandButton>& buttons,
                   int& next_control);

}  // namespace fileio
