#pragma once
// Two exams of one demo school and the tracking figures worked out from the school's
// scores directly (not through the spreadsheet engine): what the tracking report of
// the second exam must show for every student.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "template/demo_school.hpp"

namespace tracking_test {

struct Figures {
  std::vector<std::optional<double>> scores;
  double total = 0;
  std::optional<double> average;  // none without any score
  int rank = 0;                   // 1 + the students of the school with a higher total
};

using Key = std::pair<std::string, std::string>;  // class, name

// Every student's figures, those of one class and name by total, highest first (the
// order of the all-student table; equal totals keep the class sheet's order).
inline std::map<Key, std::vector<Figures>> figures(const tmpl::DemoSchool& school) {
  std::vector<std::pair<Key, Figures>> all;
  for (const auto& c : school.classes) {
    for (const auto& s : c.students) {
      Figures f{s.scores, 0, std::nullopt, 0};
      double n = 0;
      for (const auto& v : s.scores)
        if (v) f.total += *v, ++n;
      if (n > 0) f.average = std::round(f.total / n * 10) / 10;
      all.push_back({{c.name, s.name}, f});
    }
  }
  for (auto& [key, f] : all)
    for (const auto& other : all) f.rank += other.second.total > f.total ? 1 : 0;
  std::map<Key, std::vector<Figures>> out;
  for (auto& [key, f] : all) ++f.rank, out[key].push_back(f);
  for (auto& [key, list] : out)
    std::stable_sort(list.begin(), list.end(),
                     [](const Figures& a, const Figures& b) { return a.total > b.total; });
  return out;
}

// One row of the tracking table from column 4: value, change, value, change, ...
// (nullopt: a blank cell).
inline std::vector<std::optional<double>> expected_row(const Figures& now, const Figures* then) {
  std::vector<std::optional<double>> row;
  auto pair = [&](std::optional<double> v, std::optional<double> before, bool rank) {
    row.push_back(v);
    if (then && v && before) {
      row.push_back(rank ? *before - *v : *v - *before);
    } else {
      row.push_back(std::nullopt);
    }
  };
  for (std::size_t k = 0; k < now.scores.size(); ++k)
    pair(now.scores[k], then ? then->scores[k] : std::nullopt, false);
  pair(now.total, then ? std::optional<double>(then->total) : std::nullopt, false);
  pair(now.average, then ? then->average : std::nullopt, false);
  pair(now.rank, then ? std::optional<double>(then->rank) : std::nullopt, true);
  return row;
}

}  // namespace tracking_test
