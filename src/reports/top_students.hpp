#pragma once
// Picking the unit's top students by the standard of the settings sheet: the kind of
// limit in E9 ("总分" score lines or "名次" rank limits) and the limits from F9 on.
// Shared by the top-student roster and the cross analysis.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "workbook/model.hpp"

namespace reports {

// The limits stand in F9:Q9 of the settings.
inline constexpr std::int32_t kFirstLimitColumn = 6;  // F
inline constexpr std::int32_t kLastLimitColumn = 17;  // Q

enum class LimitKind { None, TotalScore, Rank };

struct TopStandard {
  std::string kind_text;  // E9 as written
  LimitKind kind = LimitKind::None;
  std::vector<double> limits;  // F9.. up to the first empty cell
  std::string bad_limit;       // a limit that is no number ("" when all are numbers)
};

// Reads E9 and F9:Q9; the list ends at the first blank, empty text or 0.
TopStandard read_top_standard(workbook::Model& model);

struct TopMarks {
  std::string heading;                   // "分数线" or "名次段"
  std::vector<std::string> marks;        // one per student row; "" when not picked
  std::vector<std::string> band_labels;  // one per limit, in limit order, numbered
  std::int32_t picked = 0;
};

// Marks the students of the all-student table in passes, one per limit: each pass
// goes on where the previous one stopped and takes the students down to its limit
// (a total at or above a score line, a rank at or below a rank limit), so that a
// student is in the band of the first limit he reaches and ties on a limit are all
// in. `rows` holds name, total and rank of each student row, in total order. Each
// label starts with the limit's running number counted from `first_number`. A row
// without a name is no student and gets no mark.
TopMarks mark_top_students(const TopStandard& standard, const host::Grid& rows, int first_number);

// Name, total and rank of the student rows first..last of the all-student table,
// whose rank stands in column w, for mark_top_students().
host::Grid name_total_rank(host::Sheet& table, std::int32_t first, std::int32_t last,
                           std::int32_t w);

// The marks as one column of cells, blank for a student not picked.
host::Grid mark_column(const TopMarks& marks);

// Why no student can be picked before the table is even built ("" when the standard
// is usable): the kind is neither "总分" nor "名次", a limit is no number, or no
// limit is set.
std::string standard_problem(const TopStandard& standard);

// Whether the limits stand in the order the passes need: each score line below the one
// before it, each rank limit above. Out of order, the first limit takes everyone it
// can and the later ones nobody.
bool limits_in_order(const TopStandard& standard);
// The limits put in that order, each once.
std::vector<double> ordered_limits(const TopStandard& standard);

// The message of a run that picked nobody: names the exam and the standard, says no
// report was written, then `old_reports` (what became of the earlier run's files).
// `reason` is standard_problem() or "" (nobody reached a limit).
void tell_no_top_student(host::Application& app, const std::string& exam,
                         const TopStandard& standard, const std::string& reason,
                         const std::string& old_reports);

// A figure as a spreadsheet shows it, to 15 significant digits: a total of
// 0.1 + 0.2 + ... that reads 550 is 550, and 90.3 - 95.1 is -4.8.
double shown_value(double x);

inline constexpr const char* kNoTopStudentTitle = "没有优秀学生";
inline constexpr const char* kLimitOrderTitle = "优生标准的顺序";

}  // namespace reports
