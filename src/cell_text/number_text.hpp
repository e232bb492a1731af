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

// The 15 significant digits a spreadsheet keeps of `x`, rounded from its exact binary
// value, in printf's "%.14e" form ("-d.dddddddddddddde+XX"), without printf's cost.
struct ScientificDigits {
  char text[40];
  std::size_t size;
  std::string_view view() const { return {text, size}; }
};
ScientificDigits scientific_digits(double x);

// Text that a spreadsheet would take as a number when typed or coerced:
// optional spaces, sign, digits with an optional decimal point, exponent, a trailing
// '%', thousands separators in the usual places ("1,234"). Empty text is not a number.
std::optional<double> parse_number(std::string_view text);

}  // namespace cell_text
