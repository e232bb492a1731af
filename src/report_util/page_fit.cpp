#include "report_util/page_fit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace report_util {

namespace {

// A column's width counts characters of the default font (11 pt); in the file it is
// stored with five pixels of padding, the whole rounded to pixels of seven to the
// character. Programs print a stored character as 5.25 points (seven pixels) up to
// about 5.58 (the font's digit); 5.6 fits the table in each of them.
constexpr double kPixelsPerCharacter = 7;
constexpr double kPaddingPixels = 5;
constexpr double kPointsPerCharacter = 5.6;
constexpr int kLetter = 1;

}  // namespace

double printed_width(host::Sheet& sheet, std::int32_t last_col) {
  double characters = 0;
  for (std::int32_t c = 1; c <= last_col; ++c) {
    const double w = sheet.column_width(c);
    if (w > 0)
      characters +=
          (std::floor(w * kPixelsPerCharacter + 0.5) + kPaddingPixels) / kPixelsPerCharacter;
  }
  return characters * kPointsPerCharacter;
}

namespace {

// The paper's width and height in points as it is turned: A4 210 x 297 mm, Letter
// 8.5 x 11 in.
std::pair<double, double> paper_across_and_down(const host::PageSetup& page) {
  const bool letter = page.paper_size == kLetter;
  const double short_side = letter ? 8.5 * 72 : 210 / 25.4 * 72;
  const double long_side = letter ? 11 * 72 : 297 / 25.4 * 72;
  if (page.orientation == host::Orientation::Portrait) return {short_side, long_side};
  return {long_side, short_side};
}

}  // namespace

double printable_width(const host::PageSetup& page) {
  return paper_across_and_down(page).first - page.left_margin - page.right_margin;
}

double printable_height(const host::PageSetup& page) {
  return paper_across_and_down(page).second - page.top_margin - page.bottom_margin;
}

void break_between_slips(host::Sheet& sheet, std::int32_t first, std::int32_t last,
                         std::int32_t rows_per_slip) {
  // Programs round row heights to their own units when they lay out a page; the
  // slack keeps their last slip of a page from spilling over.
  constexpr double kSlack = 0.97;
  host::PageSetup page = sheet.page_setup();
  page.print_title_rows.clear();
  page.row_breaks.clear();
  const double room = printable_height(page) * kSlack * 100 / page.zoom;
  double used = 0;
  for (std::int32_t top = first; top + rows_per_slip - 1 <= last; top += rows_per_slip) {
    double slip = 0;
    for (std::int32_t r = top; r < top + rows_per_slip; ++r) slip += sheet.row_height(r);
    if (used > 0 && used + slip > room) {
      page.row_breaks.push_back(top);
      used = 0;
    }
    used += slip;
  }
  sheet.set_page_setup(page);
}

int scale_to_fit(const host::PageSetup& page, double width) {
  const double room = printable_width(page);
  if (!(width > room) || room <= 0) return 100;
  return std::clamp(static_cast<int>(std::floor(100 * room / width)), 10, 100);
}

void fit_page_width(host::Sheet& sheet, std::int32_t last_col) {
  host::PageSetup page = sheet.page_setup();
  page.zoom = scale_to_fit(page, printed_width(sheet, last_col));
  sheet.set_page_setup(page);
}

}  // namespace report_util
