#include "workbook/chk_class_num.hpp"

#include <algorithm>

#include "host/attach.hpp"
#include "workbook/model.hpp"

namespace workbook {

namespace {
constexpr std::int32_t kChunk = 256;

// Cells from (row, col) onwards along one line until the first empty cell.
std::int32_t count_until_empty(host::Sheet& s, std::int32_t row, std::int32_t col, bool down) {
  std::int32_t n = 0;
  for (;;) {
    host::Rect r =
        down ? host::Rect{row + n, col, std::min(row + n + kChunk - 1, host::kMaxRows), col}
             : host::Rect{row, col + n, row, std::min(col + n + kChunk - 1, host::kMaxCols)};
    host::Grid g = s.values(r);
    std::int32_t len = down ? g.rows : g.cols;
    for (std::int32_t i = 0; i < len; ++i) {
      const host::Value& v = down ? g.at(i, 0) : g.at(0, i);
      if (v.is_empty_cell()) return n;
      ++n;
    }
    if ((down && row + n > host::kMaxRows) || (!down && col + n > host::kMaxCols)) return n;
  }
}
}  // namespace

void clsChkClassNum::ChkClassNum() {
  Model m(host::attach());
  host::Sheet& s = m.settings();
  s.select();
  std::int32_t classes = count_until_empty(s, kClassListRow, 1, true);
  std::int32_t subjects = count_until_empty(s, kSubjectRow, kSubjectColumn, false);
  m.unprotect(s);
  s.set_value(cell::kClassCount.row, cell::kClassCount.col, host::Value(classes));
  s.set_value(cell::kSubjectCount.row, cell::kSubjectCount.col, host::Value(subjects));
  m.protect(s);
}

}  // namespace workbook
