#include "reports/top_students.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <fmt/format.h>

namespace reports {

namespace {

std::string number_text(double n) {
  return host::Value(n).as_text();
}

// The number a limit cell holds; a text that reads as a number counts as that number.
std::optional<double> limit_number(const host::Value& v) {
  if (v.is_number()) return v.number();
  if (!v.is_text()) return std::nullopt;
  const std::string& s = v.text();
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const char* start = s.c_str() + b;
  char* end = nullptr;
  const double n = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0' || !std::isfinite(n)) return std::nullopt;
  return n;
}

}  // namespace

TopStandard read_top_standard(workbook::Model& model) {
  TopStandard s;
  s.kind_text = model.setting_text(workbook::cell::kLimitKind);
  if (s.kind_text == "总分") s.kind = LimitKind::TotalScore;
  if (s.kind_text == "名次") s.kind = LimitKind::Rank;
  const host::Grid cells =
      model.settings().values({workbook::cell::kLimitKind.row, kFirstLimitColumn,
                               workbook::cell::kLimitKind.row, kLastLimitColumn});
  for (const host::Value& v : cells.cells) {
    if (v.is_empty_cell() || (v.is_text() && v.text().empty())) break;
    const std::optional<double> n = limit_number(v);
    if (!n) {
      s.bad_limit = v.as_text();
      break;
    }
    if (*n == 0) break;
    s.limits.push_back(*n);
  }
  return s;
}

host::Grid name_total_rank(host::Sheet& table, std::int32_t first, std::int32_t last,
                           std::int32_t w) {
  const host::Grid all = table.values({first, 1, last, w});
  host::Grid out{all.rows, 3, std::vector<host::Value>(static_cast<std::size_t>(all.rows) * 3)};
  for (std::int32_t r = 0; r < all.rows; ++r) {
    out.at(r, 0) = all.at(r, 2);
    out.at(r, 1) = all.at(r, w - 3);
    out.at(r, 2) = all.at(r, w - 1);
  }
  return out;
}

host::Grid mark_column(const TopMarks& marks) {
  host::Grid g{static_cast<std::int32_t>(marks.marks.size()), 1, {}};
  g.cells.resize(marks.marks.size());
  for (std::size_t i = 0; i < marks.marks.size(); ++i) {
    if (!marks.marks[i].empty()) g.cells[i] = host::Value(marks.marks[i]);
  }
  return g;
}

std::string standard_problem(const TopStandard& standard) {
  if (standard.kind == LimitKind::None)
    return "设置中的优生标准（E9）应为“总分”或“名次”，现在是“" + standard.kind_text + "”";
  const std::string by = "按“" + standard.kind_text + "”选优秀学生，";
  if (!standard.bad_limit.empty())
    return by + "但优生标准（F9 至 Q9）中的“" + standard.bad_limit + "”不是数字";
  if (standard.limits.empty())
    return by + "但设置中没有填写优生标准（F9 起的" +
           (standard.kind == LimitKind::TotalScore ? "总分线" : "名次") + "）";
  return "";
}

bool limits_in_order(const TopStandard& standard) {
  const bool by_score = standard.kind == LimitKind::TotalScore;
  for (std::size_t i = 1; i < standard.limits.size(); ++i) {
    const double before = standard.limits[i - 1], t = standard.limits[i];
    if (by_score ? t >= before : t <= before) return false;
  }
  return true;
}

std::vector<double> ordered_limits(const TopStandard& standard) {
  std::vector<double> out = standard.limits;
  if (standard.kind == LimitKind::TotalScore)
    std::sort(out.begin(), out.end(), std::greater<>());
  else
    std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TopMarks mark_top_students(const TopStandard& standard, const host::Grid& rows, int first_number) {
  TopMarks out;
  out.marks.assign(static_cast<std::size_t>(rows.rows), "");
  if (standard.kind == LimitKind::None) return out;
  const bool by_score = standard.kind == LimitKind::TotalScore;
  out.heading = by_score ? "分数线" : "名次段";

  std::int32_t row = 0;
  double from = 1;
  int number = first_number;
  for (const double t : standard.limits) {
    const std::string label =
        by_score ? fmt::format("{}{}分", number, number_text(t))
                 : fmt::format("{}前{}-{}名", number, number_text(from), number_text(t));
    out.band_labels.push_back(label);
    for (; row < rows.rows; ++row) {
      const host::Value& key = rows.at(row, by_score ? 1 : 2);
      if (!key.is_number()) break;
      if (by_score ? shown_value(key.number()) < t : key.number() > t) break;
      if (rows.at(row, 0).is_empty_cell()) continue;
      out.marks[static_cast<std::size_t>(row)] = label;
      ++out.picked;
    }
    from = t + 1;
    ++number;
  }
  return out;
}

double shown_value(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  const double v = std::strtod(buf, nullptr);
  return v == 0 ? 0 : v;  // no -0
}

void tell_no_top_student(host::Application& app, const std::string& exam,
                         const TopStandard& standard, const std::string& reason,
                         const std::string& old_reports) {
  std::string limits;
  for (const double t : standard.limits) limits += (limits.empty() ? "" : "、") + number_text(t);
  const std::string why =
      !reason.empty() ? reason
                      : "按“" + standard.kind_text + "”的优生标准（" + limits + "）没有学生达到";
  app.ui().message_box(
      "考试“" + exam + "”：" + why + "，没有选出优秀学生，未生成报表。" + old_reports,
      host::mb::kOkOnly | host::mb::kExclamation, kNoTopStudentTitle);
}

}  // namespace reports
