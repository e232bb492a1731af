#pragma once
// A sheet's extension list: the extension conditional formats and sparklines the model keeps,
// written under the prefixes the reader gave their elements.

#include <string>
#include <utility>
#include <vector>

#include "engine/sheet.hpp"

namespace fileio {

inline constexpr const char* kX14Namespace =
    "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

// Attributes as written in a start tag: ` key="value"` each, escaped.
std::string attributes_xml(const std::vector<std::pair<std::string, std::string>>& attributes);
// The <ext> elements of the sheet (those the model holds, then those carried as
// written), "" when it has none.
std::string sheet_extensions_xml(const engine::Sheet& s);

}  // namespace fileio
