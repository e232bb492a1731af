#include <string>

#include "cell_text/a1.hpp"
#include "host/host.hpp"

namespace host {

Rect parse_address(const std::string& a1) {
  auto r = cell_text::parse_a1(a1);
  if (!r) throw HostError("引用无效：" + a1);
  return {r->top, r->left, r->bottom, r->right};
}

std::string address_of(const Rect& r) {
  return cell_text::a1_name(cell_text::Span{r.top, r.left, r.bottom, r.right});
}

std::string column_name(std::int32_t col) {
  return cell_text::column_letters(col);
}

}  // namespace host
