#pragma once
// Width of text in units of the standard font's digit width: a CJK (wide)
// character counts two, everything else one.

#include <cstdint>
#include <string_view>

namespace engine {

std::int32_t display_units(std::string_view utf8);
// Number of code points.
std::int32_t code_points(std::string_view utf8);

}  // namespace engine
