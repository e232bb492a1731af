#pragma once
// Defined names read and written into the workbook part as the model holds them (scope, flags,
// built-in names), beside those the library makes itself (print areas and titles, a
// filter's hidden range).

#include <string>
#include <string_view>
#include <vector>

#include "engine/workbook.hpp"

namespace fileio {

// The attributes of a <definedName> the model keeps (flags, comments, macro links).
bool kept_name_attribute(std::string_view attr);

struct NameElement {
  std::string name;  // as written, to tell the library's own names apart
  long local = -1;   // localSheetId, -1 for the whole workbook
  std::string xml;   // the <definedName> element
};

// The element of one name, local to the sheet of index `local` (-1: the workbook).
NameElement name_element(const engine::DefinedName& d, long local);
// Every defined name but print areas (which go through the library).
std::vector<NameElement> defined_name_elements(const engine::Workbook& wb);
// Adds the names to workbook.xml's <definedNames> (made after <sheets> when the library
// wrote none), leaving out those the library wrote for the same scope; false when the
// part has no place for them.
bool insert_defined_names(std::string& workbook_xml, const std::vector<NameElement>& names);

}  // namespace fileio
