#pragma once
// Escaping text for XML written by hand.

#include <string>
#include <string_view>

namespace fileio {

// Escapes markup characters; control characters that XML 1.0 cannot carry are
// written as the _xHHHH_ escapes spreadsheet files use, and attribute-breaking
// newlines and tabs as character references.
std::string xml_escape(std::string_view s);

}  // namespace fileio
