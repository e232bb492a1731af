#include <string>

#include "engine/address.hpp"
#include "host/host.hpp"

namespace host {

Rect parse_address(const std::string& a1) {
  auto r = engine::parse_a1_rect(a1);
  if (!r) throw HostError("引用无效：" + a1);
  return {r->top, r->left, r->bottom, r->right};
}

std::string address_of(const Rect& r) {
  return engine::a1_name(engine::Rect{r.top, r.left, r.bottom, r.right});
}

std::string column_name(std::int32_t col) {
  return engine::column_letters(col);
}

}  // namespace host
