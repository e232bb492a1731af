#include "reports/score_lines.hpp"

#include <optional>

#include "host/attach.hpp"
#include "reports/analysis_steps.hpp"
#include "template/assistant_template.hpp"

namespace reports {

namespace {

struct Line {
  std::int32_t row;
  const char* name;
};
const Line kLines[] = {{tmpl::kFullMarkRow, "满分"},
                       {tmpl::kExcellentRow, "优秀线"},
                       {tmpl::kPassRow, "及格线"},
                       {tmpl::kLowRow, "低分线"}};
constexpr std::size_t kLineCount = std::size(kLines);

std::string figure(double x) {
  return host::Value(x).as_text();
}

// What is wrong with one subject's lines ("" when nothing), `cells` holding the full
// mark and the three lines top to bottom. A full mark that is no number is told alone:
// the lines that follow it have nothing to follow until it is mended.
std::string problem_of(const host::Grid& cells, std::int32_t col) {
  auto at = [&](std::size_t i) -> const host::Value& {
    return cells.at(static_cast<std::int32_t>(i), col);
  };
  auto not_a_number = [&](std::size_t i) {
    const host::Value& v = at(i);
    if (v.is_empty() || (v.is_text() && v.text().empty()))
      return std::string(kLines[i].name) + "没有填写";
    return std::string(kLines[i].name) + "“" + v.as_text() + "”不是数字";
  };
  if (!at(0).is_number()) return not_a_number(0);
  const double full = at(0).number();
  std::string out;
  auto add = [&](const std::string& what) { out += (out.empty() ? "" : "，") + what; };
  std::optional<std::size_t> above;  // the nearest line above that is a number
  for (std::size_t i = 1; i < kLineCount; ++i) {
    if (!at(i).is_number()) {
      add(not_a_number(i));
      continue;
    }
    const double line = at(i).number();
    const std::string named = std::string(kLines[i].name) + " " + figure(line);
    if (line > full)
      add(named + " 高于满分 " + figure(full));
    else if (above && line > at(*above).number())
      add(named + " 高于" + kLines[*above].name + " " + figure(at(*above).number()));
    above = i;
  }
  return out;
}

}  // namespace

std::vector<std::string> score_line_problems(workbook::Model& model) {
  std::vector<std::string> out;
  const std::int32_t subjects = analysed_subject_count(model);
  if (subjects == 0) return out;
  const std::vector<std::string> names = model.subject_names();
  const host::Grid cells =
      model.settings().values({tmpl::kFullMarkRow, workbook::kSubjectColumn, tmpl::kLowRow,
                               workbook::kSubjectColumn + subjects - 1});
  for (std::int32_t k = 0; k < subjects; ++k) {
    const std::string problem = problem_of(cells, k);
    if (problem.empty()) continue;
    const std::string name =
        static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)] : "";
    out.push_back(name + "：" + problem);
  }
  return out;
}

void note_score_lines(host::Application& app, workbook::Model& model) {
  const std::vector<std::string> problems = score_line_problems(model);
  if (problems.empty()) return;
  std::string text =
      "【设置】中以下学科的分数线有误，按现在的分数线统计的优秀、及格、低分人数可能不对：";
  for (const std::string& p : problems) text += "\n" + p;
  text +=
      "\n分数线应满足：满分 ≥ 优秀线 ≥ 及格线 ≥ 低分线。请在【设置】第 12 至 15 行改正后重新生成"
      "分析报表。";
  if (host::first_in_item(text))
    app.ui().message_box(text, host::mb::kOkOnly | host::mb::kExclamation, kScoreLineTitle);
}

}  // namespace reports
