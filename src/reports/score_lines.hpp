#pragma once
// The per-subject score lines of the settings sheet (满分, 优秀线, 及格线, 低分线) that
// the analysis template counts by, checked before an analysis is made.

#include <string>
#include <vector>

#include "host/host.hpp"
#include "workbook/model.hpp"

namespace reports {

// One text per analysed subject whose lines cannot be meant as they stand, naming the
// subject and what is wrong: a full mark or line that is blank or no number, a line
// above the full mark, lines out of the order 优秀线 ≥ 及格线 ≥ 低分线. Empty when
// every line is sound.
std::vector<std::string> score_line_problems(workbook::Model& model);

// Tells the user, once per menu item, which subjects' lines are wrong; the analysis
// then goes on with the lines as they stand.
void note_score_lines(host::Application& app, workbook::Model& model);

inline constexpr const char* kScoreLineTitle = "请检查分数线";

}  // namespace reports
