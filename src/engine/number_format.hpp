#pragma once
// Rendering a number by a number format code ("0.0", "0.00%", "#,##0", "@",
// "General", its local name "G/通用格式", "yyyy-mm-dd", sections separated by ';').

#include <string>
#include <string_view>

#include "engine/value.hpp"

namespace engine {

bool is_general_format(std::string_view code);  // "General", "G/通用格式", ""
// The text a cell shows for `v` under `code`: numbers formatted, text as is (or
// through the text section), booleans "TRUE"/"FALSE", errors by their text.
// A workbook in the 1904 date system counts its dates from 1904-01-01.
std::string format_value(const Value& v, std::string_view code, bool date1904 = false);
// For the TEXT function: format_value of a number, with the function's rules.
std::string format_number(double x, std::string_view code, bool date1904 = false);

}  // namespace engine
