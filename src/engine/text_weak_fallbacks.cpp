// Stand-in for format_general so this module links before the number-text module
// lands; the real definition is strong and replaces this one at link time.
#include <cstdio>
#include <string>

#include "engine/number_text.hpp"

namespace engine {

__attribute__((weak)) std::string format_general(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return buf;
}

}  // namespace engine
