#include "reports/title_font.hpp"

namespace reports {

namespace {

constexpr const char* kTitleFont = "华文中宋";

}  // namespace

void set_title_font(host::Sheet& s, std::int32_t row, std::int32_t col, double size) {
  host::FontChange f;
  f.name = kTitleFont;
  f.size = size;
  f.bold = true;
  s.set_font(host::Rect::cell(row, col), f);
}

}  // namespace reports
