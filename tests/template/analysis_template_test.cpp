// The analysis template keeps its contract: re-targeted by plain text replacement
// ("设置!F" -> "设置!G", "C$" -> "D$", ...), it computes the next subject exactly as
// it computes the first.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "assistant_fixture.hpp"

using testing_support::Assistant;
using testing_support::options;

namespace {

// Scores per class and subject; a blank for an absent student.
void key_scores(Assistant& a) {
  using Scores = std::vector<std::array<double, 3>>;
  const Scores kClass1 = {{90, 60, 130}, {75, 80, 0}, {88, 95, 120}};
  const Scores kClass2 = {{70, 99, 140}, {55, 40, 100}};
  auto fill = [&](const char* cls, const Scores& rows, int n) {
    host::Sheet& s = a.sheet(cls);
    for (int r = 0; r < n; ++r) {
      s.set_value(2 + r, 2, host::Value("学生" + std::to_string(r)));
      for (int c = 0; c < 3; ++c)
        if (rows[r][c] > 0) s.set_value(2 + r, 3 + c, host::Value(rows[r][c]));
    }
  };
  fill("一班", kClass1, 3);
  fill("二班", kClass2, 2);
  a.set(21, 3, host::Value(3));
  a.set(22, 3, host::Value(2));
}

TEST(AnalysisTemplate, ReplacingTheSubjectLettersMovesEveryFigureToThatSubject) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学", "英语"}));
  key_scores(a);
  host::Sheet& tpl = a.sheet("综合分析");
  const std::string pw = a.host.settings().protection_password;

  // Figures of subject 3 computed on a template told to show subject 3 directly.
  host::Sheet& copy = a.book.copy_sheet(tpl, tpl);
  copy.unprotect(pw);
  const char kSettings[] = "FGH", kScores[] = "CDE";
  for (int i = 0; i < 2; ++i) {
    host::Rect area{3, 1, 7, copy.used_range().right};
    copy.replace(area, std::string("设置!") + kSettings[i], std::string("设置!") + kSettings[i + 1],
                 false, true);
    copy.replace(area, std::string(1, kScores[i]) + "$", std::string(1, kScores[i + 1]) + "$",
                 false, true);
  }
  host::Grid moved = copy.values({5, 1, 7, 18});

  // The same figures worked out here from the keyed scores of subject 3.
  EXPECT_EQ(moved.at(0, 0), host::Value("英语"));
  EXPECT_EQ(moved.at(0, 1), host::Value("一班"));
  EXPECT_EQ(moved.at(0, 4), host::Value(125.0));  // average of 130 and 120
  EXPECT_EQ(moved.at(0, 6), host::Value(130.0));  // highest
  EXPECT_EQ(moved.at(0, 7), host::Value(2.0));    // sitting: one was absent
  EXPECT_EQ(moved.at(1, 4), host::Value(120.0));
  EXPECT_EQ(moved.at(0, 5), host::Value(1.0));  // the average's rank among the classes
  EXPECT_EQ(moved.at(1, 5), host::Value(2.0));
  EXPECT_EQ(moved.at(2, 7), host::Value(4.0));  // the unit: four sat
  EXPECT_EQ(moved.at(2, 6), host::Value(140.0));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 18; ++c) EXPECT_FALSE(moved.at(r, c).is_error()) << r << "," << c;

  // The template's own block for subject 3 (rows 11 to 13) shows the same figures.
  EXPECT_EQ(tpl.values({11, 1, 13, 18}).cells, moved.cells);

  // And the template itself still shows subject 1.
  EXPECT_EQ(tpl.value(5, 1), host::Value("语文"));
  EXPECT_EQ(tpl.value(5, 5), host::Value(84.33));
}

TEST(AnalysisTemplate, ShowsEverySubjectUnderOneHeadingAndACentredTitle) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学", "英语"}));
  host::Sheet& tpl = a.sheet("综合分析");
  // Blocks of two classes and the unit, one per subject, the unit row without class.
  const char* subjects[] = {"语文", "数学", "英语"};
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r) EXPECT_EQ(tpl.value(5 + 3 * k + r, 1), host::Value(subjects[k]));
    EXPECT_EQ(tpl.value(5 + 3 * k, 2), host::Value("一班"));
    EXPECT_TRUE(tpl.value(7 + 3 * k, 2).is_empty_cell());
  }
  EXPECT_EQ(tpl.used_range().bottom, 13);

  // The two heading rows read as one: no caption of row 3 comes again below it, and
  // each caption of row 3 is there once.
  std::set<std::string> top, below;
  for (int c = 1; c <= 18; ++c) {
    std::string t = tpl.value(3, c).as_text(), b = tpl.value(4, c).as_text();
    if (!t.empty()) {
      EXPECT_TRUE(top.insert(t).second) << t;
    }
    if (!b.empty()) below.insert(b);
  }
  for (const auto& b : below) EXPECT_EQ(top.count(b), 0u) << b;
  EXPECT_EQ(top.size(), 13u);

  for (int row : {1, 2})
    for (int c = 1; c <= 18; ++c)
      EXPECT_EQ(tpl.format(row, c).horizontal, host::HAlign::CenterAcrossSelection) << row << c;
  EXPECT_EQ(tpl.format(1, 1).font.name, "华文中宋");
}

}  // namespace
