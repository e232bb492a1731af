#include "reports/one_btn_analyse.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/class_registration.hpp"
#include "host/automation.hpp"
#include "support/school_fixture.hpp"

namespace {

using testing_support::make_class;
using V = std::vector<std::string>;

// Stand-ins for the report commands: each call is logged as "Class.Method", with what
// the first class sheet's first score reads at that moment (to see the sorting).
std::vector<std::string> g_calls;
std::string g_failing;  // "Class.Method" that raises a host error

class RecordingReport : public host::AutomationObject {
 public:
  RecordingReport(std::string name, std::vector<std::string> methods)
      : name_(std::move(name)), methods_(std::move(methods)) {}
  std::string class_name() const override { return name_; }
  std::vector<std::string> method_names() const override { return methods_; }
  host::Variant invoke(const std::string& method, std::vector<host::Variant>&) override {
    const std::string call = name_ + "." + method;
    g_calls.push_back(call + "@" +
                      host::attach().this_workbook().sheet("一班").value(2, 3).as_text());
    if (call == g_failing) throw host::HostError("磁盘已满");
    if (method == "RptAnalyseAll") host::attach().this_workbook().add_sheet().set_name("report");
    return {};
  }

 private:
  std::string name_;
  std::vector<std::string> methods_;
};

void register_recording_reports() {
  app::register_classes();
  const std::map<std::string, V> classes = {
      {"clsRptGradeList", {"RptGradeList"}},
      {"clsRptBetter", {"RptBetter"}},
      {"clsRptAnalyse", {"RptAnalyseAll", "RptAnalyseSchool", "RptAnalyseClass"}},
      {"clsRptAnalyseSubject", {"RptAnalyseSubject"}},
      {"clsRptDynamicTrack", {"RptDynamicTrack"}},
      {"clsRptBtrContrast", {"RptBtrContrast"}},
      {"clsRptStuGradeBar", {"RptStuGradeBar"}},
      {"clsHistory", {"StuHistory"}},
  };
  for (const auto& [name, methods] : classes)
    host::ClassTable::instance().add({name, methods, [name, methods] {
                                        return std::make_unique<RecordingReport>(name, methods);
                                      }});
}

class OneBtnTest : public testing_support::SchoolTest {
 protected:
  void SetUp() override {
    register_recording_reports();
    g_calls.clear();
    g_failing.clear();
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.subjects = {"语文", "数学"};
    s.classes = {make_class("一班", {{"甲", {{70}, {60}}}, {"乙", {{90}, {80}}}}),
                 make_class("二班", {{"丙", {{50}, {40}}}})};
    open_school(s, true);
    set_setting(21, 4, 1.0);  // 一班 counts one score
  }
  // The one-button row (class count + 24), columns B..J, "是" where `on` lists a column.
  void switches(const std::string& on) {
    for (char col = 'B'; col <= 'J'; ++col)
      set_setting(2 + 24, col - 'A' + 1,
                  on.find(col) != std::string::npos ? host::Value("是") : host::Value("否"));
  }
  V calls_without_state() const {
    V out;
    for (const auto& c : g_calls) out.push_back(c.substr(0, c.find('@')));
    return out;
  }
  std::string closing() const {
    return "生成的所有报表都保存在【" + dir_.string() + "/期中/】文件夹中。";
  }
};

TEST_F(OneBtnTest, EverySwitchOnRunsTheReportsInTheirFixedOrder) {
  switches("BCDEFGHIJ");
  ui_.answers = {host::Answer::No};
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  EXPECT_EQ(calls_without_state(),
            (V{"clsRptGradeList.RptGradeList", "clsRptBetter.RptBetter",
               "clsRptDynamicTrack.RptDynamicTrack", "clsRptBtrContrast.RptBtrContrast",
               "clsRptStuGradeBar.RptStuGradeBar", "clsHistory.StuHistory",
               "clsRptAnalyseSubject.RptAnalyseSubject", "clsRptAnalyse.RptAnalyseAll",
               "clsRptAnalyse.RptAnalyseSchool", "clsRptAnalyse.RptAnalyseClass"}));
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].title, "询问");
  EXPECT_EQ(boxes()[0].style, host::mb::kYesNo | host::mb::kQuestion | host::mb::kDefaultButton2);
  EXPECT_EQ(boxes()[1].text, closing());
  EXPECT_EQ(boxes()[1].title, "报表保存位置");
  EXPECT_EQ(book_->find_sheet("report"), nullptr);
  EXPECT_TRUE(host_.screen_updating());
}

TEST_F(OneBtnTest, SortingServesTheAnalysesOnlyAndTheClassSheetsComeBack) {
  switches("BF");
  ui_.answers = {host::Answer::Yes, host::Answer::No};
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  // The class report sees the sheets as typed (70 first); the analyses see them sorted
  // and cut to one score (90); afterwards the sheets hold what they held before.
  EXPECT_EQ(g_calls, (V{"clsRptGradeList.RptGradeList@70", "clsRptAnalyse.RptAnalyseAll@90",
                        "clsRptAnalyse.RptAnalyseClass@90"}));
  EXPECT_EQ(boxes()[1].title, "是否现在保存");
  host::Sheet& one = book_->sheet("一班");
  EXPECT_EQ(testing_support::row_texts(one, 2, 4), (V{"一班", "甲", "70", "60"}));
  EXPECT_EQ(testing_support::row_texts(one, 3, 4), (V{"一班", "乙", "90", "80"}));
}

TEST_F(OneBtnTest, AFailingReportEndsTheRunNamesItAndRestoresTheSheets) {
  switches("DF");
  g_failing = "clsRptAnalyse.RptAnalyseSchool";
  ui_.answers = {host::Answer::Yes, host::Answer::No};
  try {
    reports::clsOneBtnAnalyse().OneBtnAnalyse();
    FAIL() << "the failure must end the run";
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("单位分析报表"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("磁盘已满"), std::string::npos);
  }
  EXPECT_EQ(calls_without_state(),
            (V{"clsRptAnalyse.RptAnalyseAll", "clsRptAnalyse.RptAnalyseSchool"}));
  EXPECT_EQ(book_->sheet("一班").value(2, 3), host::Value(70.0));
  EXPECT_EQ(boxes().back().title, "是否现在保存");  // no closing message
}

struct SwitchCase {
  const char* on;
  std::vector<host::Answer> answers;
  V calls;
  std::size_t boxes;
};

class OneBtnSwitches : public OneBtnTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(OneBtnSwitches, RunsExactlyTheSwitchedOnReports) {
  switches(GetParam().on);
  ui_.answers = {GetParam().answers.begin(), GetParam().answers.end()};
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  EXPECT_EQ(calls_without_state(), GetParam().calls);
  EXPECT_EQ(boxes().size(), GetParam().boxes);
  EXPECT_EQ(boxes().back().text, closing());
}

INSTANTIATE_TEST_SUITE_P(Cases, OneBtnSwitches,
                         testing::Values(
                             // Nothing on: only the closing message.
                             SwitchCase{"", {}, {}, 1},
                             // Only the class analysis: question asked (No), no unit analysis.
                             SwitchCase{
                                 "F",
                                 {host::Answer::No},
                                 {"clsRptAnalyse.RptAnalyseAll", "clsRptAnalyse.RptAnalyseClass"},
                                 2},
                             // The slips alone ask nothing.
                             SwitchCase{"I", {}, {"clsRptStuGradeBar.RptStuGradeBar"}, 1}));

TEST_F(OneBtnTest, ASwitchMustReadExactlyYes) {
  switches("");
  set_setting(26, 2, host::Value("是 "));
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(OneBtnTest, ABlankExamNameStopsBeforeAnything) {
  switches("BCDEFGHIJ");
  set_setting(5, 7, host::Value("   "));
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "设置表中的“考试名称”没有，请补全！");
  EXPECT_EQ(boxes()[0].title, "参数不全");
}

}  // namespace

namespace {

TEST_F(OneBtnTest, TheClosingMessageNamesTheFolderActuallyUsed) {
  for (const char* exam : {".", "..", " .. "}) {
    SCOPED_TRACE(exam);
    switches("");
    set_setting(5, 7, host::Value(exam));
    ui_.records.clear();
    reports::clsOneBtnAnalyse().OneBtnAnalyse();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text,
              "生成的所有报表都保存在【" + dir_.string() + "/未命名考试/】文件夹中。");
  }
}

TEST_F(OneBtnTest, NoStudentsStopsOnceWithOneMessage) {
  switches("BCDEFGHIJ");
  for (const char* cls : {"一班", "二班"}) book_->sheet(cls).clear_contents({2, 2, 100, 14});
  reports::clsOneBtnAnalyse().OneBtnAnalyse();
  EXPECT_TRUE(g_calls.empty());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "由于没有学生，程序无法继续执行！");
  EXPECT_EQ(boxes()[0].title, "没有学生");
}

}  // namespace
