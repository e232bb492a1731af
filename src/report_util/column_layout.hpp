#pragma once
// Columns laid out for print: wide enough for what they show in the fonts other
// programs draw (so no number prints as "###" and no name is cut), and one number
// format per column (so 95 never stands under 94.8).

#include <cstdint>
#include <string>

#include "host/host.hpp"

namespace report_util {

// Width in characters of the default font that a cell needs to print `shown` in
// `font`, with the cell's padding. Latin letters and digits are measured as the
// widest-drawing fallback of a CJK font draws them (wider than the width unit's digit),
// bold wider still.
double needed_width(const std::string& shown, const host::Font& font);

// Widens every column of `area` whose cells do not show their values whole; never
// narrows one. A column that would need more than `max_width` gets `max_width` and its
// longer cells wrap, their rows raised to the lines they take. Cells that wrap already
// or are centred across a selection are left to their own layout.
void fit_columns(host::Sheet& sheet, const host::Rect& area, double max_width = 255);

// Gives the numbers of each column of `area` one format: as many fixed decimals (up
// to `max_decimals`) as the most precise of them shows, whole numbers for a column of
// counts and ranks. A column whose numbers carry a format of their own (percentages)
// keeps it.
void uniform_decimals(host::Sheet& sheet, const host::Rect& area, int max_decimals = 2);

}  // namespace report_util
