#pragma once
// Children of a worksheet part the model does not hold but a save keeps as written
// (errors the user chose to ignore, ranges others may edit, watched cells, ...), put
// back at their place in the part's fixed order of children.

#include <string>
#include <string_view>
#include <vector>

namespace fileio {

// What becomes of a child of the worksheet (by local name) that the sheet reader
// does not model.
enum class SheetElement {
  Modelled,  // read into the model (or one of those below)
  Carried,   // kept as written
  Dropped,   // made anew by the writer, or a hint of no consequence (see the list)
  Lost,      // cannot be kept: the save asks
};
SheetElement sheet_element(std::string_view local_name);
// Users' words for a child that is Lost.
std::string lost_sheet_element(std::string_view local_name);

// The children after the cells of `sheet_xml` with these local names, as written and
// declaring the namespaces of their root; `lost` when one is not found.
std::vector<std::string> kept_sheet_elements(std::string_view sheet_xml,
                                             const std::vector<std::string>& names, bool& lost);
// Puts each element (as kept_sheet_elements gives them) where its kind belongs among
// the children of the worksheet part `sheet_xml`; false when it has no closing root.
bool insert_sheet_elements(std::string& sheet_xml, const std::vector<std::string>& elements);

}  // namespace fileio
