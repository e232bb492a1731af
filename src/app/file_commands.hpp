#pragma once
// The file commands of the command-line tool: printing computed ranges of a
// workbook, and converting (recalculating and rewriting) a workbook.

#include <ostream>
#include <string>
#include <vector>

namespace engine {
class Workbook;
}

namespace app {

// Tells `err` which functions the workbook's formulas call that the engine does not
// compute (their cells show the results the file stored); nothing when there are none.
void tell_uncomputed(const engine::Workbook& wb, std::ostream& err);

// Prints each range (A1, optionally sheet-qualified; unqualified means the active
// sheet) as tab-separated rows. Returns 0, or 1 after writing the error to `err`.
int calc_command(const std::string& file, const std::vector<std::string>& ranges, std::ostream& out,
                 std::ostream& err);
// The one message that tells what the reader repaired in `file` ("" when nothing).
std::string repairs_text(const std::string& file, const std::vector<std::string>& repairs);

// Why `path` cannot take a workbook this program writes (only .xlsx); empty when it can.
std::string xlsx_name_problem(const std::string& path);

// Opens `in`, recalculates, writes `out` as .xlsx. Returns 0, 1 when a file cannot be
// read or written, or 2 when `out` is not a name for an .xlsx file.
int convert_command(const std::string& in, const std::string& out, std::ostream& err);

// Writes a sample .docx of desk labels in four columns (developer check of the
// .docx writer). Returns 0 or 1.
int debug_docx_command(const std::string& out, std::ostream& err);

}  // namespace app
