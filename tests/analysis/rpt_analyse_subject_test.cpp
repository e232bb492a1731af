// The subject analysis: one workbook per subject, computed straight from the template.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/analysis_fixture.hpp"
#include "reports/rpt_analyse_subject.hpp"

namespace {

using analysis_test::AnalysisTest;
using analysis_test::small_school;
using V = std::vector<std::string>;

TEST_F(AnalysisTest, OneWorkbookPerSubjectWithoutItsAbsentClasses) {
  open_school(small_school(), true);
  set_setting(3 + 25, 5, "是");
  const std::size_t before = host_.print_requests().size();
  reports::clsRptAnalyseSubject().RptAnalyseSubject();

  // In subject-list order, each printed once.
  EXPECT_EQ(printed_since(before), (V{title() + "（语文）.xlsx", title() + "（物理）.xlsx"}));
  EXPECT_EQ(files(), (V{title() + "（物理）.xlsx", title() + "（语文）.xlsx"}));
  for (const char* gone : {"report", "综合分析 (2)"}) EXPECT_EQ(book_->find_sheet(gone), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(book_->sheet("综合分析").is_protected());
  EXPECT_TRUE(host_.screen_updating());

  host::Sheet& chinese = read_back(report_file("语文"));
  EXPECT_EQ(chinese.value(1, 1), host::Value(title() + "（语文）"));
  EXPECT_EQ(chinese.used_range(), (host::Rect{1, 1, 8, 18}));  // three classes and the unit
  EXPECT_EQ(chinese.value(6, 2), host::Value("二班"));
  EXPECT_EQ(chinese.value(8, 5), host::Value(94.14));
  EXPECT_FALSE(chinese.comment(3, 14).has_value());
  EXPECT_EQ(chinese.page_setup().orientation, host::Orientation::Landscape);
  EXPECT_EQ(chinese.page_setup().print_title_rows, "$1:$4");

  // 二班 sat no 物理: missing from this subject only; no other subject below it.
  host::Sheet& physics = read_back(report_file("物理"));
  EXPECT_EQ(physics.used_range(), (host::Rect{1, 1, 7, 18}));
  EXPECT_EQ(physics.value(5, 2), host::Value("一班"));
  EXPECT_EQ(physics.value(6, 2), host::Value("三班"));
  EXPECT_EQ(physics.value(6, 5), host::Value(62.5));
  EXPECT_EQ(physics.value(7, 1), host::Value("物理"));
  EXPECT_EQ(physics.value(7, 5), host::Value(63.0));
  // One format for the averages' column; the closing row names the unit's bar.
  EXPECT_EQ(physics.text(6, 5), "62.50");  // 一班 averages to two decimals
  EXPECT_EQ(physics.text(7, 5), "63.00");
  EXPECT_EQ(physics.value(7, 2), host::Value("校平均"));

  // Under the table, a bar per class and the school's average as a bar of its own.
  const std::string chart = chart_xml(report_file("物理"));
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$B$5:$B$7</c:f>"));
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$E$5:$E$7</c:f>"));
  EXPECT_TRUE(contains(chart, "物理各班平均分"));
  EXPECT_TRUE(contains(chart, "<c:dPt><c:idx val=\"2\"/>"));
  EXPECT_TRUE(contains(chart, "校平均 63.00<"));
  EXPECT_FALSE(contains(chart, "<c:legend>"));

  // A second run replaces the files.
  book_->sheet("设置").select();
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  EXPECT_EQ(files().size(), 2u);
}

TEST_F(AnalysisTest, SubjectWithoutAnyResultsGetsNoWorkbook) {
  auto school = small_school();
  for (auto& c : school.classes)
    for (auto& st : c.students) st.scores[1].reset();
  open_school(school, true);
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  EXPECT_EQ(files(), V{title() + "（语文）.xlsx"});
}

TEST_F(AnalysisTest, SubjectAnalysisRefusesALeftoverResultSheet) {
  open_school(small_school(), true);
  book_->add_sheet().set_name("report");
  EXPECT_THROW(reports::clsRptAnalyseSubject().RptAnalyseSubject(), host::HostError);
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(book_->find_sheet("综合分析 (2)"), nullptr);
}

TEST_F(AnalysisTest, FailedRunLeavesNoWorkingSheets) {
  open_school(small_school(), true);
  // The report folder cannot be made: a file stands in its place.
  { std::ofstream(folder()) << "x"; }
  const std::int32_t sheets = book_->sheet_count();
  EXPECT_THROW(reports::clsRptAnalyseSubject().RptAnalyseSubject(), host::HostError);
  EXPECT_EQ(book_->sheet_count(), sheets);
  for (const char* gone : {"report", "综合分析 (2)"}) EXPECT_EQ(book_->find_sheet(gone), nullptr);
  EXPECT_TRUE(book_->sheet("综合分析").is_protected());
  EXPECT_TRUE(host_.screen_updating());
  EXPECT_EQ(host_.workbooks().size(), 1u);
}

}  // namespace

namespace {

TEST_F(AnalysisTest, TwoSubjectsOfOneNameAreRefusedBeforeAnyReport) {
  // The second 语文 report would replace the first under the same file name.
  auto school = small_school();
  school.subjects = {"语文", "语文"};
  open_school(school, true);
  const std::int32_t sheets = book_->sheet_count();
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  EXPECT_TRUE(files().empty());
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes().back().title, "学科名称重复");
  EXPECT_NE(boxes().back().text.find("“语文”重复了"), std::string::npos) << boxes().back().text;
  EXPECT_EQ(book_->sheet_count(), sheets);
  EXPECT_TRUE(host_.screen_updating());
}

}  // namespace
