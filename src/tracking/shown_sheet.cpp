#include "tracking/shown_sheet.hpp"

#include <string>

#include "host/error.hpp"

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

void require_readable(host::Sheet& sheet) {
  // What one read of a range takes at most.
  constexpr double kMaxCells = 50'000'000;
  const host::Rect used = sheet.used_range();
  if (static_cast<double>(used.row_count()) * used.col_count() <= kMaxCells) return;
  // The cell that stretches the area: in its last column when that lies far out, else
  // in its last row.
  const bool far_right = used.col_count() > 256;
  const host::Rect edge = far_right ? host::Rect{used.top, used.right, used.bottom, used.right}
                                    : host::Rect{used.bottom, used.left, used.bottom, used.right};
  const host::Grid cells = sheet.values(edge);
  host::Rect at = host::Rect::cell(used.bottom, used.right);
  std::string held;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(cells.cells.size()); ++i)
    if (!cells.cells[static_cast<std::size_t>(i)].is_empty()) {
      at = far_right ? host::Rect::cell(used.top + i, used.right)
                     : host::Rect::cell(used.bottom, used.left + i);
      held = cells.cells[static_cast<std::size_t>(i)].as_text();
      break;
    }
  const std::string cell = host::address_of(at);
  throw host::HostError("隐藏的工作表“" + sheet.name() + "”的单元格 " + cell + " 有内容（“" +
                        host::quote_input(held, 20) +
                        "”），远在成绩记录之外，使整张表大得无法一次读取。请清除这个单元格后再"
                        "运行（例如 scorvane set '" +
                        sheet.name() + "!" + cell + "='），工作簿没有改动。");
}

std::int32_t last_content_row(host::Sheet& sheet) {
  require_readable(sheet);
  const host::Rect used = sheet.used_range();
  const host::Grid cells = sheet.values(used);
  for (std::int32_t r = cells.rows - 1; r >= 0; --r)
    for (std::int32_t c = 0; c < cells.cols; ++c)
      if (!cells.at(r, c).is_empty()) return used.top + r;
  return 0;
}

}  // namespace tracking
