#pragma once
// Print scale for a report table wider than its page: the table is printed one page
// wide, as a user would set "fit to one page wide", instead of spilling its right-hand
// columns onto further pages.

#include <cstdint>

#include "host/host.hpp"

namespace report_util {

// Printed width in points of columns 1 to `last_col` of `sheet`, from their widths in
// characters of the default font, as wide as the widest-drawing spreadsheet program
// prints them.
double printed_width(host::Sheet& sheet, std::int32_t last_col);

// Width in points between the left and right margins of `page` (A4, or Letter).
double printable_width(const host::PageSetup& page);

// The print scale in percent (10 to 100) at which `width` points fit `page`.
int scale_to_fit(const host::PageSetup& page, double width);

// Height in points between the top and bottom margins of `page`.
double printable_height(const host::PageSetup& page);

// Slips (a heading row and its student's rows, `rows_per_slip` in all) from row
// `first` to `last` of `sheet`, cut apart on paper: manual page breaks put as many
// whole slips on each page as its printable height holds at the sheet's print scale,
// so no slip is split over two pages. Every slip carries its own heading, so no title
// row is repeated above them. Call it once the page set-up and row heights are final.
void break_between_slips(host::Sheet& sheet, std::int32_t first, std::int32_t last,
                         std::int32_t rows_per_slip);

// Sets the print scale of `sheet` so that columns 1 to `last_col` fit one page wide
// under its current page set-up; a table that fits keeps 100.
void fit_page_width(host::Sheet& sheet, std::int32_t last_col);

}  // namespace report_util
