#pragma once
// The comprehensive analysis sheet `综合分析`: one table of class figures per subject.
// The first block (rows 5 to 5 + n) is the working table: every reference in it to
// the subject is either 设置!F… (its settings column) or C$… (its score column), so
// that replacing letters moves it to another subject. The blocks below show the
// other subjects, laid out exactly where the analysis puts each subject's block.

#include <string>
#include <vector>

#include "host/host.hpp"

namespace tmpl {

inline constexpr std::int32_t kAnalysisColumns = 18;       // A to R
inline constexpr std::int32_t kAnalysisCountColumn = 8;    // H: who sat the subject
inline constexpr std::int32_t kAnalysisAverageColumn = 5;  // E

// Writes the whole table into an empty sheet: classes in class-list order (row 4 + k
// for the k-th class), `subject_count` blocks (at least one).
void build_analysis(host::Sheet& sheet, const std::vector<std::string>& classes,
                    std::int32_t subject_count);

// Whether the sheet's table is laid out for these classes (one class row each, in
// class-list order, then the closing row) and, when it shows further subjects'
// blocks below the first, for this many subjects.
bool analysis_follows(host::Sheet& sheet, const std::vector<std::string>& classes,
                      std::int32_t subject_count);

// Makes the assistant workbook's `综合分析` follow the class list and subject count
// of its settings sheet, rebuilding the table when it does not (protection kept).
// Returns whether it was rebuilt. HostError when the workbook has no such sheet.
bool refresh_analysis(host::Application& app, host::Workbook& book);

}  // namespace tmpl
