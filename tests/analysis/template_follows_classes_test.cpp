// The analysis template follows the class list: classes added, removed or renamed
// after the workbook was made are analysed as they now stand.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/analysis_fixture.hpp"
#include "reports/rpt_analyse.hpp"
#include "reports/rpt_analyse_subject.hpp"
#include "workbook/edit_bj_xk.hpp"

namespace {

using analysis_test::AnalysisTest;
using analysis_test::small_school;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

class FollowTest : public AnalysisTest {
 protected:
  // Class names of `report` from row 5 down, "" for a closing row.
  V report_classes() {
    host::Sheet& r = book_->sheet("report");
    V out;
    for (std::int32_t row = 5; row <= r.used_range().bottom; ++row)
      out.push_back(r.value(row, 2).as_text());
    return out;
  }
  void settings_edit(const std::function<void(host::Sheet&)>& edit) {
    host::Sheet& s = settings();
    const std::string& pw = host_.settings().protection_password;
    s.unprotect(pw);
    edit(s);
    s.protect(pw, true);
  }
};

TEST_F(FollowTest, AddedClassIsAnalysedInEverySubject) {
  open_school(small_school(), true);
  // A fourth class: its row in the class list (the rows below move down) and its sheet.
  settings_edit([](host::Sheet& s) {
    s.insert(host::Rect::rows(24, 24), host::Shift::Down);
    s.set_value(24, 1, "四班");
    s.set_value(24, 3, 1);
    s.set_value(24, 4, 1);
  });
  host::Sheet& four = book_->add_sheet();
  four.set_name("四班");
  four.set_values({1, 1, 2, 4}, host::Grid{2,
                                           4,
                                           {"班级", "姓名", "语文", "物理", "四班", "郑九",
                                            host::Value(150.0), host::Value(100.0)}});
  reports::clsRptAnalyse().RptAnalyseAll();
  EXPECT_EQ(report_classes(), (V{"一班", "二班", "三班", "四班", "", "一班", "三班", "四班", ""}));
  host::Sheet& r = book_->sheet("report");
  EXPECT_EQ(r.value(8, 5), host::Value(150.0));
  EXPECT_EQ(r.value(8, 6), host::Value(1.0));  // ranked among all four
  EXPECT_EQ(r.value(9, 8), host::Value(8.0));  // the unit counts the new class too
  // The template itself now lists the class, and stays protected.
  host::Sheet& tpl = book_->sheet("综合分析");
  EXPECT_EQ(tpl.value(8, 2), host::Value("四班"));
  EXPECT_TRUE(tpl.is_protected());
}

TEST_F(FollowTest, RemovedClassLeavesNoStaleRows) {
  open_school(small_school(), true);
  settings_edit([](host::Sheet& s) { s.remove(host::Rect::rows(22, 22), host::Shift::Up); });
  host_.set_display_alerts(false);
  book_->sheet("二班").remove();
  host_.set_display_alerts(true);
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  host::Sheet& chinese = read_back(report_file("语文"));
  EXPECT_EQ(chinese.value(5, 2), host::Value("一班"));
  EXPECT_EQ(chinese.value(6, 2), host::Value("三班"));
  EXPECT_EQ(chinese.used_range().bottom, 7);
  for (std::int32_t row = 5; row <= 7; ++row)
    for (std::int32_t c = 1; c <= 18; ++c) EXPECT_FALSE(chinese.value(row, c).is_error());
}

TEST_F(FollowTest, RenamedClassIsReportedUnderItsNewName) {
  open_school(small_school(), true);
  workbook::clsEditBjXk edit;
  edit.EditBJ();
  set_setting(21, 1, "甲班");
  edit.EditBJok();
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  EXPECT_EQ(report_classes(), (V{"甲班", "二班", "三班", "", "甲班", "三班", ""}));
  analyse.RptAnalyseClass();
  EXPECT_TRUE(fs::exists(report_file("甲班")));
  EXPECT_EQ(read_back(report_file("甲班")).value(5, 5), host::Value(94.33));
}

TEST_F(FollowTest, AddedSubjectGetsItsBlock) {
  open_school(small_school(), true);
  workbook::clsEditBjXk edit;
  edit.EditXK();
  set_setting(20, 8, "化学");
  edit.EditXKok();
  for (const char* cls : {"一班", "二班", "三班"}) book_->sheet(cls).set_value(2, 5, 66.0);
  reports::clsRptAnalyse().RptAnalyseAll();
  EXPECT_EQ(report_classes(),
            (V{"一班", "二班", "三班", "", "一班", "三班", "", "一班", "二班", "三班", ""}));
  host::Sheet& r = book_->sheet("report");
  EXPECT_EQ(r.value(12, 1), host::Value("化学"));
  EXPECT_EQ(r.value(15, 5), host::Value(66.0));
  EXPECT_EQ(book_->sheet("综合分析").value(13, 1), host::Value("化学"));
}

TEST_F(FollowTest, TemplateOfOneSubjectsTableIsKeptAndStillServes) {
  open_school(small_school(), true);
  host::Sheet& tpl = book_->sheet("综合分析");
  const std::string& pw = host_.settings().protection_password;
  tpl.unprotect(pw);
  tpl.remove(host::Rect::rows(9, tpl.used_range().bottom), host::Shift::Up);
  tpl.set_value(10, 1, "本校自定义说明");
  tpl.protect(pw, true);
  reports::clsRptAnalyse().RptAnalyseAll();
  EXPECT_EQ(report_classes(), (V{"一班", "二班", "三班", "", "一班", "三班", ""}));
  EXPECT_EQ(book_->sheet("report").value(10, 5), host::Value(62.5));  // 三班's 物理
  EXPECT_EQ(tpl.value(10, 1), host::Value("本校自定义说明"));
  EXPECT_EQ(tpl.used_range().bottom, 10);
}

TEST_F(FollowTest, EmptyClassListAnalysesNothing) {
  open_school(small_school(), true);
  settings_edit([](host::Sheet& s) { s.clear_contents({21, 1, 23, 1}); });
  reports::clsRptAnalyse().RptAnalyseAll();
  EXPECT_EQ(book_->sheet("report").used_range().bottom, 4);
  host_.set_display_alerts(false);
  book_->sheet("report").remove();
  host_.set_display_alerts(true);
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(FollowTest, ClassWithoutItsSheetIsNamedAndNothingIsMade) {
  open_school(small_school(), true);
  set_setting(22, 1, "新二班");  // typed, never confirmed: no such sheet
  const std::int32_t sheets = book_->sheet_count();
  reports::clsRptAnalyse().RptAnalyseAll();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.find("新二班"), std::string::npos);
  EXPECT_EQ(book_->sheet_count(), sheets);
  reports::clsRptAnalyseSubject().RptAnalyseSubject();
  EXPECT_EQ(boxes().size(), 2u);
  EXPECT_TRUE(files().empty());
}

}  // namespace
