#pragma once
// Typing into a cell from the command line or the terminal session, as a user would:
// "设置!G5=期中考试", "'高一(1)班'!B2=张三", "A1=5" (the active sheet). Sheet
// protection and drop-down lists apply; a refusal names the cell and says what to do
// instead.

#include <stdexcept>
#include <string>

#include "host/host.hpp"

namespace app {

struct CellInputError : std::runtime_error {
  // `usage`: the assignment itself is malformed (the command line's exit status 2);
  // otherwise the workbook refused it (status 1).
  CellInputError(const std::string& what, bool usage) : std::runtime_error(what), usage(usage) {}
  bool usage;
};

// Text as typed: empty clears, "'" keeps the rest as text, a number reads as one,
// "=..." is a formula, anything else is text.
host::Value typed_value(const std::string& text);

// What one cell holds, for the terminal session's "设置!A21": "设置!A21：高一(1)班",
// with its formula when it has one. CellInputError for a sheet or address that is none.
std::string shown_cell(host::Workbook& book, const std::string& where);

// Writes one assignment into `book`; CellInputError when it cannot. Host failures
// other than protection pass as host::HostError.
void type_into_cell(host::Workbook& book, const std::string& assignment);

}  // namespace app
