#pragma once
// Functions newer than the file format's first edition are stored with a prefix
// ("_xlfn.XLOOKUP"); readers without it show #NAME?.

#include <string>

namespace fileio {

// The formula text (without '=') with the prefixes the format needs put before the
// newer functions it calls.
std::string add_future_prefixes(const std::string& formula);

}  // namespace fileio
