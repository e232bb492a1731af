#pragma once
// Numbers as text the way a spreadsheet's General format shows them, and text
// that reads as a number.

#include <optional>
#include <string>
#include <string_view>

namespace cell_text {

// Shortest round-trip form up to 15 significant digits, no trailing zeros, no
// exponent in the usual range (1e-9 <= |x| < 1e15 shows plainly; 1E+15 beyond):
// 3 -> "3", 0.1+0.2 -> "0.3", 1/3 -> "0.333333333333333", -0.5 -> "-0.5".
std::string format_general(double x);

// x to 15 significant digits as printf's "%.14e" writes it ("-d.dddddddddddddde+XX"),
// rounded from the exact binary value, in `buf`: what a cell shows and compares by.
std::string_view scientific15(double x, char (&buf)[32]);

// Text that a spreadsheet would take as a number when typed or coerced:
// optional spaces, sign, digits with an optional decimal point, exponent, a trailing
// '%', thousands separators in the usual places ("1,234"). Empty text is not a number.
std::optional<double> parse_number(std::string_view text);

}  // namespace cell_text
