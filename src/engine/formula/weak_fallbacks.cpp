// Stand-ins so the formula engine links on its own; the text module's real
// definitions take precedence at link time.

#include <algorithm>
#include <string>

#include "engine/collation.hpp"
#include "engine/number_format.hpp"
#include "engine/number_text.hpp"

namespace engine {

__attribute__((weak)) int compare_for_formula(const Value& a, const Value& b) {
  auto rank = [](const Value& v) {
    switch (v.type()) {
      case Value::Type::Number:
      case Value::Type::Empty:
        return 0;
      case Value::Type::Text:
        return 1;
      case Value::Type::Bool:
        return 2;
      default:
        return 3;
    }
  };
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (a.is_text() && b.is_text()) {
    auto low = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(),
                     [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
      return s;
    };
    return low(a.text()).compare(low(b.text()));
  }
  if (a.is_number() && b.is_number()) return a.number() < b.number() ? -1 : a.number() > b.number();
  if (a.is_bool() && b.is_bool()) return int(a.boolean_value()) - int(b.boolean_value());
  return 0;
}

__attribute__((weak)) std::string format_number(double x, std::string_view /*code*/) {
  return format_general(x);
}

}  // namespace engine
