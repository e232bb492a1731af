#include "tracking/shown_sheet.hpp"

namespace tracking {

ShownSheet::ShownSheet(host::Sheet& sheet) : sheet_(sheet) {
  sheet_.set_visibility(host::Visibility::Visible);
  shown_ = true;
}

ShownSheet::~ShownSheet() {
  try {
    hide();
  } catch (const host::HostError&) {
    // Unwinding from another failure: that one is what the user must see.
  }
}

void ShownSheet::hide() {
  if (!shown_) return;
  shown_ = false;
  sheet_.set_visibility(host::Visibility::VeryHidden);
}

std::int32_t last_content_row(host::Sheet& sheet) {
  const host::Rect used = sheet.used_range();
  const host::Grid cells = sheet.values(used);
  for (std::int32_t r = cells.rows - 1; r >= 0; --r)
    for (std::int32_t c = 0; c < cells.cols; ++c)
      if (!cells.at(r, c).is_empty()) return used.top + r;
  return 0;
}

}  // namespace tracking
