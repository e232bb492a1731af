#pragma once
// The font of a report's title and captions.

#include <cstdint>

#include "host/host.hpp"

namespace reports {

// The title font, bold, at `size` points, in `row`, `col` of `s`.
void set_title_font(host::Sheet& s, std::int32_t row, std::int32_t col, double size);

}  // namespace reports
