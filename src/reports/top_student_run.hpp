#pragma once
// The frame the top-student roster and the cross analysis share: checking the
// standard, collecting and marking the all-student table, and saving a report
// workbook.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "report_util/my_function.hpp"
#include "reports/top_students.hpp"
#include "workbook/model.hpp"

namespace reports {

struct TopStudentTable {
  TopStandard standard;
  std::string unit, exam;
  std::int32_t w = 0;         // the unit-wide rank column of `classes`
  std::int32_t last_top = 0;  // the last top student's row, once the others have gone
  TopMarks marks;
};

// The names inside the report folder of the files one top-student report writes.
using TopReportFiles = std::vector<std::string> (*)(const TopStudentTable&);

// Reads and checks the standard, collects `classes` (active afterwards) with screen
// updating off and marks its top students, numbering the bands from `first_number`:
// the marks stand in column w + 1 under their heading, and the rows of the students
// not picked are deleted.
// nullopt when the run ends there: the user has been told, nothing is left behind and
// screen updating is back on; the report's files of an earlier run (`files`) are
// renamed as old, and the user is told so too.
std::optional<TopStudentTable> mark_top_student_table(host::Application& app,
                                                      workbook::Model& model,
                                                      report_util::MyFunction& util,
                                                      int first_number, TopReportFiles files);

// Saves the working table as the report `path` (one file-name component inside the
// report folder), page set one page wide with `title_rows` repeated, printed when
// `print`, and closes it. Rows 1 to `slips_end` (when above 0) are two-row slips, each
// kept whole on its page.
void save_top_student_report(report_util::MyFunction& util, host::Application& app,
                             std::string path, host::Orientation orientation,
                             const char* title_rows, bool print, std::int32_t slips_end = 0);

}  // namespace reports
