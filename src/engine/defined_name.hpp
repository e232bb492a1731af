#pragma once
// Defined names of a workbook, as the file states them: workbook- or sheet-scoped,
// with their flags, and references that follow the cells they name.

#include <string>
#include <utility>
#include <vector>

#include "engine/address.hpp"

namespace engine {

struct DefinedName {
  std::string name;          // "总分", or a built-in such as "_xlnm.Criteria"
  SheetId sheet = kNoSheet;  // the sheet it is local to; kNoSheet for the whole workbook
  std::string refers_to;     // formula text without '=' ("'成绩'!$A$1:$A$9")
  // The file's further attributes as read (hidden="1", comment="...", function="1" ...).
  std::vector<std::pair<std::string, std::string>> attributes;
  auto operator<=>(const DefinedName&) const = default;
  bool operator==(const DefinedName&) const = default;
};

}  // namespace engine
