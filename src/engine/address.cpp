#include "engine/address.hpp"

#include "cell_text/a1.hpp"

#include <algorithm>

namespace engine {

Rect Rect::of(CellPos a, CellPos b) {
  return {std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row),
          std::max(a.col, b.col)};
}

bool valid_pos(std::int32_t row, std::int32_t col) {
  return row >= 1 && row <= kMaxRows && col >= 1 && col <= kMaxCols;
}

void check_rect(const Rect& r) {
  if (!valid_pos(r.top, r.left) || !valid_pos(r.bottom, r.right) || r.top > r.bottom ||
      r.left > r.right) {
    throw Error("引用的区域无效：超出工作表范围或行列颠倒");
  }
}

std::int32_t column_from_letters(std::string_view letters) {
  return cell_text::column_from_letters(letters);
}

std::string column_letters(std::int32_t col) {
  return cell_text::column_letters(col);
}

std::string a1_name(std::int32_t row, std::int32_t col) {
  return cell_text::a1_name(row, col);
}

std::string a1_name(const Rect& r) {
  return cell_text::a1_name(cell_text::Span{r.top, r.left, r.bottom, r.right});
}

std::optional<Rect> parse_a1_rect(std::string_view text) {
  auto s = cell_text::parse_a1(text);
  if (!s) return std::nullopt;
  return Rect{s->top, s->left, s->bottom, s->right};
}

}  // namespace engine
