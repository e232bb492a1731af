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

// A name the linked workbook defines, as its formula text ("Sheet1!$A$1", without '=').
struct ExternalName {
  std::string name;
  std::string refers_to;
  std::int32_t sheet = -1;  // the sheet it is local to (an index of `sheets`), -1: the book's
};

// One linked workbook: its sheets in its own order, with the cells cached of each, and
// its names.
struct ExternalBook {
  std::vector<ExternalSheet> sheets;
  std::vector<ExternalName> names;
};

}  // namespace engine
