#pragma once
// The file commands of the command-line tool: printing computed ranges of a
// workbook, and converting (recalculating and rewriting) a workbook.

#include <ostream>
#include <string>
#include <vector>

namespace app {

// Prints each range (A1, optionally sheet-qualified; unqualified means the active
// sheet) as tab-separated rows. Returns 0, or 1 after writing the error to `err`.
int calc_command(const std::string& file, const std::vector<std::string>& ranges,
                 std::ostream& out, std::ostream& err);
// Opens `in`, recalculates, writes `out` as .xlsx. Returns 0 or 1.
int convert_command(const std::string& in, const std::string& out, std::ostream& err);

}  // namespace app
