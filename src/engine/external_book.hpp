#pragma once
// What another workbook's cells last held, as the file's link to it cached them: the
// values formulas naming that workbook show, since it is never opened itself.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/value.hpp"

namespace engine {

struct ExternalSheet {
  std::string name;
  std::map<std::pair<std::int32_t, std::int32_t>, Value> cells;  // (row, column) -> value
};

// One linked workbook: its sheets in its own order, with the cells cached of each.
struct ExternalBook {
  std::vector<ExternalSheet> sheets;
};

}  // namespace engine
