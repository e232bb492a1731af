#include "reports/slip_headings.hpp"

#include <utility>
#include <vector>

namespace reports {

void insert_slip_headings(host::Sheet& table, std::int32_t last, std::int32_t width) {
  if (last < 3) return;
  const host::Grid heading = table.values({1, 1, 1, width});
  std::vector<std::pair<std::int32_t, std::int32_t>> at;
  at.reserve(static_cast<std::size_t>(last - 2));
  for (std::int32_t i = 3; i <= last; ++i) at.emplace_back(i, 1);
  table.insert_rows_before(at);
  for (std::int32_t k = 0; k < last - 2; ++k)
    table.set_values({3 + 2 * k, 1, 3 + 2 * k, width}, heading);
}

}  // namespace reports
