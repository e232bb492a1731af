// The comprehensive analysis: every subject of the template frozen into `report`.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "analysis/analysis_fixture.hpp"
#include "reports/rpt_analyse.hpp"

namespace {

using analysis_test::AnalysisTest;
using analysis_test::small_school;
using testing_support::make_class;

// The figures of the small school worked out by hand from its scores (population
// standard deviation; averages, deviations and indexes to two decimals; lines from
// the settings: 语文 of 150 has 127.5 / 90 / 60, 物理 of 100 has 85 / 60 / 40).
// A blank string is an empty cell.
using Cell = std::variant<double, const char*>;
const std::vector<std::vector<Cell>> kExpected = {
    // 学科 班级 全班 统分 平均分 名次 最高 参考 最低 优秀 率 及格 率 低分 率 标准差 指数 名次
    {"语文", "一班", 3., 3., 94.33, 1., 130., 3., 58., 1., 1 / 3., 2., 2 / 3., 1., 1 / 3., 29.4,
     56.67, 2.},
    {"语文", "二班", 3., 3., 94., 2., 100., 2., 88., 0., 0., 1., .5, 0., 0., 6., 45., 3.},
    {"语文", "三班", 2., 2., 94., 2., 128., 2., 60., 1., .5, 1., .5, 0., 0., 34., 60., 1.},
    {"语文", "", 8., 8., 94.14, "", 130., 7., 58., 2., 2 / 7., 4., 4 / 7., 1., 1 / 7., 26.66, 54.29,
     ""},
    // 二班 sat no 物理: its row is gone from this block only.
    {"物理", "一班", 3., 3., 63.33, 1., 90., 3., 39., 1., 1 / 3., 2., 2 / 3., 1., 1 / 3., 20.89,
     56.67, 2.},
    {"物理", "三班", 2., 2., 62.5, 2., 85., 2., 40., 1., .5, 1., .5, 0., 0., 22.5, 60., 1.},
    {"物理", "", 8., 8., 63., "", 90., 5., 39., 2., .4, 3., .6, 1., .2, 21.55, 58., ""},
};

void expect_row(host::Sheet& s, std::int32_t row, const std::vector<Cell>& want) {
  for (std::size_t c = 0; c < want.size(); ++c) {
    const host::Value got = s.value(row, static_cast<std::int32_t>(c) + 1);
    SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c + 1));
    if (const double* d = std::get_if<double>(&want[c])) {
      ASSERT_TRUE(got.is_number()) << got.as_text();
      EXPECT_NEAR(got.number(), *d, 1e-9);
    } else {
      EXPECT_EQ(got.as_text(), std::get<const char*>(want[c]));
    }
  }
}

TEST_F(AnalysisTest, ResultSheetHoldsEverySubjectsFiguresAsValues) {
  open_school(small_school());
  host::Sheet& tpl = book_->sheet("综合分析");
  ASSERT_TRUE(tpl.comment(3, 14).has_value());
  reports::clsRptAnalyse().RptAnalyseAll();

  host::Sheet& report = book_->sheet("report");
  EXPECT_EQ(&book_->active_sheet(), &report);
  EXPECT_EQ(report.value(1, 1), host::Value(title()));
  EXPECT_EQ(report.value(3, 5), host::Value("平均分"));
  for (std::size_t i = 0; i < kExpected.size(); ++i)
    expect_row(report, 5 + static_cast<std::int32_t>(i), kExpected[i]);
  EXPECT_EQ(report.used_range().bottom, 4 + static_cast<std::int32_t>(kExpected.size()));
  EXPECT_FALSE(has_formula(report));
  EXPECT_EQ(report.format(5, 11).number_format, "0.00%");
  EXPECT_FALSE(report.comment(3, 14).has_value());
  EXPECT_FALSE(report.comment(3, 15).has_value());

  // The working copy is gone; the template is untouched, protected, with its comment.
  EXPECT_EQ(book_->find_sheet("综合分析 (2)"), nullptr);
  EXPECT_TRUE(tpl.is_protected());
  EXPECT_TRUE(tpl.comment(3, 14).has_value());
  EXPECT_EQ(tpl.value(5, 1), host::Value("语文"));
  EXPECT_TRUE(host_.screen_updating());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(AnalysisTest, ScoresOnARowWithoutANameAndBeyondRow100AreHandledAsStudentsAreNot) {
  open_school(small_school());
  host::Sheet& one = book_->sheet("一班");
  // Scores keyed on a row whose name is missing count for nobody.
  one.set_value(5, 3, 150);
  one.set_value(5, 4, 100);
  reports::clsRptAnalyse().RptAnalyseAll();
  expect_row(book_->sheet("report"), 5, kExpected[0]);
  // The class sheet keeps what was typed there.
  EXPECT_EQ(one.value(5, 3), host::Value(150));
  EXPECT_EQ(book_->find_sheet("gradesort"), nullptr);
  host_.set_display_alerts(false);
  book_->sheet("report").remove();
  host_.set_display_alerts(true);

  // A class longer than the template's 99 rows is counted whole.
  for (std::int32_t r = 5; r <= 130; ++r) {
    one.set_value(r, 2, "生" + std::to_string(r));
    one.set_value(r, 3, 100);
  }
  reports::clsRptAnalyse().RptAnalyseAll();
  EXPECT_EQ(book_->sheet("report").value(5, 8), host::Value(3 + 126));
}

TEST_F(AnalysisTest, ClassWithoutFirstSubjectResultsStaysInTheOtherBlocks) {
  auto school = small_school();
  school.subjects = {"物理", "语文"};  // 二班's empty subject comes first now
  for (auto& c : school.classes)
    for (auto& st : c.students) std::swap(st.scores[0], st.scores[1]);
  open_school(school);
  reports::clsRptAnalyse().RptAnalyseAll();
  host::Sheet& report = book_->sheet("report");
  // 物理: 一班, 三班, unit; 语文: all three classes and the unit.
  const std::vector<std::string> subjects = {"物理", "物理", "物理", "语文",
                                             "语文", "语文", "语文"};
  const std::vector<std::string> classes = {"一班", "三班", "", "一班", "二班", "三班", ""};
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    const auto row = 5 + static_cast<std::int32_t>(i);
    EXPECT_EQ(report.value(row, 1).as_text(), subjects[i]) << row;
    EXPECT_EQ(report.value(row, 2).as_text(), classes[i]) << row;
  }
  EXPECT_EQ(report.value(9, 5), host::Value(94.0));  // 二班's 语文 average
  EXPECT_EQ(report.used_range().bottom, 11);
}

// The lines follow 满分: the same school marked out of 100 in 语文 counts 130 and 128
// as excellent and nobody as low.
TEST_F(AnalysisTest, LinesFollowTheFullMark) {
  open_school(small_school());
  set_setting(12, 6, 100);
  reports::clsRptAnalyse().RptAnalyseAll();
  host::Sheet& report = book_->sheet("report");
  EXPECT_EQ(report.value(5, 10), host::Value(2.0));  // 一班: 130 and 95 reach 85
  EXPECT_EQ(report.value(5, 12), host::Value(2.0));  // 60 for a pass
  EXPECT_EQ(report.value(5, 14), host::Value(0.0));  // nobody under 40
  EXPECT_TRUE(boxes().empty());
}

// Lines that cannot be meant are named subject by subject before the analysis, once
// in one menu item however many analyses it runs; the figures follow the lines as
// they stand.
TEST_F(AnalysisTest, WrongLinesAreNotedOncePerItem) {
  open_school(small_school());
  set_setting(13, 6, 160);  // 语文: 优秀线 above 满分 150
  set_setting(15, 7, 70);   // 物理: 低分线 above 及格线 60
  auto drop_report = [&] {
    host_.set_display_alerts(false);
    book_->sheet("report").remove();
    host_.set_display_alerts(true);
  };
  {
    host::ItemRun item;
    reports::clsRptAnalyse().RptAnalyseAll();
    drop_report();
    reports::clsRptAnalyse().RptAnalyseAll();
  }
  ASSERT_EQ(boxes().size(), 1u);
  const app::UiRecord& box = boxes().front();
  EXPECT_EQ(box.title, "请检查分数线");
  EXPECT_NE(box.text.find("语文：优秀线 160 高于满分 150"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("物理：低分线 70 高于及格线 60"), std::string::npos) << box.text;
  host::Sheet& report = book_->sheet("report");
  EXPECT_EQ(report.value(5, 10), host::Value(0.0));  // nobody reaches 160
  EXPECT_EQ(report.value(9, 14), host::Value(2.0));  // 一班's 61 and 39 are under 70

  // Blank and text lines are named too, and each menu item tells again.
  drop_report();
  set_setting(14, 6, host::Value());
  set_setting(12, 7, "一百");
  reports::clsRptAnalyse().RptAnalyseAll();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_NE(boxes().back().text.find("语文：优秀线 160 高于满分 150，及格线没有填写"),
            std::string::npos)
      << boxes().back().text;
  EXPECT_NE(boxes().back().text.find("物理：满分“一百”不是数字\n"), std::string::npos)
      << boxes().back().text;
}

TEST_F(AnalysisTest, TwelveSubjectsReachTheLastLetters) {
  tmpl::DemoSchool s;
  s.unit = "青山中学";
  s.exam = "期中";
  for (int k = 1; k <= 12; ++k) s.subjects.push_back("科" + std::string(1, char('A' + k - 1)));
  testing_support::Scores a, b;
  for (int k = 1; k <= 12; ++k) {
    a.push_back(double(k));
    b.push_back(double(k + 10));
  }
  s.classes = {make_class("一班", {{"甲", a}, {"乙", b}})};
  open_school(s);
  reports::clsRptAnalyse().RptAnalyseAll();
  host::Sheet& report = book_->sheet("report");
  // Two rows per block: the class and the unit; the 12th reads column N of the sheet.
  for (std::int32_t k = 1; k <= 12; ++k) {
    const std::int32_t row = 5 + (k - 1) * 2;
    EXPECT_EQ(report.value(row, 1).as_text(), s.subjects[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(report.value(row, 5), host::Value(k + 5.0)) << k;
  }
  EXPECT_EQ(report.used_range().bottom, 4 + 24);
}

TEST_F(AnalysisTest, LeftoverResultSheetIsRefusedAndKept) {
  for (const char* leftover : {"report", "综合分析 (2)"}) {
    SCOPED_TRACE(leftover);
    open_school(small_school());
    host::Sheet& old = book_->add_sheet();
    old.set_name(leftover);
    old.set_value(1, 1, "旧的");
    const std::int32_t sheets = book_->sheet_count();
    EXPECT_THROW(reports::clsRptAnalyse().RptAnalyseAll(), host::HostError);
    EXPECT_EQ(book_->sheet_count(), sheets);
    EXPECT_EQ(book_->sheet(leftover).value(1, 1), host::Value("旧的"));
    book_->close();
  }
}

TEST_F(AnalysisTest, FailedRunRemovesItsWorkingCopy) {
  open_school(small_school());
  // Protected by the user with a password of their own: the copy cannot be opened up.
  host::Sheet& tpl = book_->sheet("综合分析");
  tpl.unprotect(host_.settings().protection_password);
  tpl.protect("别的密码", true);
  const std::int32_t sheets = book_->sheet_count();
  EXPECT_THROW(reports::clsRptAnalyse().RptAnalyseAll(), host::HostError);
  EXPECT_EQ(book_->sheet_count(), sheets);
  EXPECT_EQ(book_->find_sheet("综合分析 (2)"), nullptr);
  EXPECT_EQ(book_->find_sheet("report"), nullptr);
  EXPECT_TRUE(tpl.is_protected());
  EXPECT_TRUE(host_.screen_updating());
}

}  // namespace
