// The unit and class analysis reports made from the result sheet.
#include <gtest/gtest.h>

#include "analysis/analysis_fixture.hpp"
#include "reports/rpt_analyse.hpp"
#include "reports/rpt_analyse_subject.hpp"
#include "workbook/model.hpp"

namespace {

using analysis_test::AnalysisTest;
using analysis_test::small_school;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr std::int32_t kPrintRow = 3 + 25;  // three classes

TEST_F(AnalysisTest, UnitReportIsTheResultSheetInOneWorkbook) {
  open_school(small_school(), true);
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  host::Grid result = book_->sheet("report").values({1, 1, 11, 18});
  analyse.RptAnalyseSchool();

  EXPECT_EQ(files(), V{title() + ".xlsx"});
  EXPECT_NE(book_->find_sheet("report"), nullptr);  // left for the caller
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  host::Sheet& saved = read_back(report_file());
  const host::Grid back = saved.values({1, 1, 11, 18});
  // Numbers within the last digit: the file keeps 16 significant digits today.
  for (std::size_t i = 0; i < result.cells.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i / 18 + 1) + "," + std::to_string(i % 18 + 1));
    if (result.cells[i].is_number() && back.cells[i].is_number())
      EXPECT_NEAR(back.cells[i].number(), result.cells[i].number(), 1e-15);
    else
      EXPECT_EQ(back.cells[i], result.cells[i]);
  }
  // The table and, right of it from T4, the table the chart draws.
  EXPECT_EQ(saved.used_range(), (host::Rect{1, 1, 11, 22}));
  EXPECT_FALSE(saved.format(5, 2).fill.has_value());
  const host::PageSetup page = saved.page_setup();
  EXPECT_EQ(page.orientation, host::Orientation::Landscape);
  EXPECT_EQ(page.print_title_rows, "$1:$4");
  EXPECT_EQ(page.paper_size, 9);
  EXPECT_EQ(saved.active_cell(), (std::pair<std::int32_t, std::int32_t>{2, 3}));
  // The title keeps the template's font, centred across the table.
  EXPECT_EQ(saved.format(1, 1).font.name, "华文中宋");
  EXPECT_EQ(saved.format(1, 18).horizontal, host::HAlign::CenterAcrossSelection);

  // Averages by class, one series per subject over the chart's own table; 物理 lacks
  // 二班, whose point is empty.
  for (std::int32_t c = 20; c <= 23; ++c)
    EXPECT_EQ(saved.value(4, c).as_text(), (V{"班级", "语文", "物理", ""})[c - 20]) << c;
  EXPECT_EQ(saved.value(6, 20), saved.value(6, 2));
  EXPECT_EQ(saved.value(6, 21), saved.value(6, 5));
  EXPECT_EQ(saved.value(6, 22), host::Value());
  const std::string chart = chart_xml(report_file());
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$T$5:$T$7</c:f>"));
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$U$5:$U$7</c:f>"));
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$V$5:$V$7</c:f>"));
  EXPECT_TRUE(contains(chart, "<c:v>语文</c:v>"));
  EXPECT_TRUE(contains(chart, "<c:v>物理</c:v>"));
  EXPECT_TRUE(contains(chart, "<c:legend>"));
}

TEST_F(AnalysisTest, UnitChartHasASeriesPerSubject) {
  auto school = small_school();
  school.classes[1].students[0].scores[1] = 70.0;  // 二班 now sat 物理 too
  open_school(school, true);
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  analyse.RptAnalyseSchool();
  const std::string chart = chart_xml(report_file());
  EXPECT_TRUE(contains(chart, "<c:v>语文</c:v>"));
  EXPECT_TRUE(contains(chart, "<c:v>物理</c:v>"));
  EXPECT_TRUE(contains(chart, "各班各科平均分"));
  // The class analyses carry no chart.
  analyse.RptAnalyseClass();
  EXPECT_EQ(chart_xml(report_file("一班")), "");
  // 物理's column refers to its own block's class rows (9 to 11).
  host::Sheet& saved = read_back(report_file());
  for (std::int32_t r = 5; r <= 7; ++r)
    EXPECT_EQ(saved.formula_a1(r, 22), "=E" + std::to_string(r + 4)) << r;
}

TEST_F(AnalysisTest, UnitChartKeepsTheSubjectsThatAllClassesSat) {
  // 二班 missed the first subject only: that subject has no series, the others do.
  auto school = small_school();
  school.subjects = {"语文", "物理", "化学"};
  for (auto& cls : school.classes)
    for (auto& student : cls.students) student.scores = {student.scores[0], 70.0, 80.0};
  for (auto& student : school.classes[1].students) student.scores[0] = std::nullopt;
  open_school(school, true);
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  analyse.RptAnalyseSchool();
  const std::string chart = chart_xml(report_file());
  EXPECT_TRUE(contains(chart, "<c:v>语文</c:v>"));
  EXPECT_TRUE(contains(chart, "<c:v>物理</c:v>"));
  EXPECT_TRUE(contains(chart, "<c:v>化学</c:v>"));
  // 语文's block holds two classes and its closing row (rows 5 to 7); 物理's and
  // 化学's three classes follow. The chart's table lists all three classes, 二班 in
  // its place, with no 语文 average.
  host::Sheet& saved = read_back(report_file());
  for (std::int32_t r = 5; r <= 7; ++r) EXPECT_EQ(saved.value(r, 20), saved.value(r + 3, 2)) << r;
  EXPECT_EQ(saved.formula_a1(5, 21), "=E5");
  EXPECT_EQ(saved.value(6, 21), host::Value());
  EXPECT_EQ(saved.formula_a1(7, 21), "=E6");
  EXPECT_EQ(saved.formula_a1(6, 22), "=E9");
  EXPECT_EQ(saved.formula_a1(7, 23), "=E14");
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$U$5:$U$7</c:f>"));
  EXPECT_TRUE(contains(chart, "<c:f>Sheet1!$W$5:$W$7</c:f>"));
}

TEST_F(AnalysisTest, ClassReportsGroupRowsByClassInPinyinOrder) {
  open_school(small_school(), true);
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  analyse.RptAnalyseClass();

  EXPECT_EQ(files(),
            (V{title() + "（一班）.xlsx", title() + "（三班）.xlsx", title() + "（二班）.xlsx"}));
  EXPECT_EQ(book_->find_sheet("rptclass"), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");

  // 二班 has results in 语文 only: one row, and the next class still starts right.
  struct Want {
    const char* cls;
    V subjects;
    std::vector<double> averages;
  } wants[] = {
      {"二班", {"语文"}, {94}},
      {"三班", {"语文", "物理"}, {94, 62.5}},
      {"一班", {"语文", "物理"}, {94.33, 63.33}},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.cls);
    host::Sheet& s = read_back(report_file(w.cls));
    EXPECT_EQ(s.value(1, 1), host::Value(title() + "（" + w.cls + "）"));
    EXPECT_EQ(s.value(4, 5), host::Value("分数"));
    const auto k = static_cast<std::int32_t>(w.subjects.size());
    EXPECT_EQ(s.used_range(), (host::Rect{1, 1, 4 + k, 18}));
    for (std::int32_t i = 0; i < k; ++i) {
      EXPECT_EQ(s.value(5 + i, 1).as_text(), w.subjects[static_cast<std::size_t>(i)]);
      EXPECT_EQ(s.value(5 + i, 2).as_text(), w.cls);
      EXPECT_EQ(s.value(5 + i, 5), host::Value(w.averages[static_cast<std::size_t>(i)]));
      EXPECT_DOUBLE_EQ(s.row_height(5 + i), 18);
    }
    EXPECT_DOUBLE_EQ(s.row_height(1), 33.75);
    EXPECT_DOUBLE_EQ(s.row_height(2), 22.5);
    const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
    EXPECT_EQ(s.border(4 + k, 18, host::BorderIndex::EdgeBottom), thin);
    EXPECT_EQ(s.page_setup().orientation, host::Orientation::Landscape);
    EXPECT_EQ(s.page_setup().print_title_rows, "$1:$4");
  }
}

TEST_F(AnalysisTest, ClassWithoutAnyResultsGetsNoClassReport) {
  auto school = small_school();
  school.classes.push_back(testing_support::make_class("四班", {{"郑九", {{}, {}}}}));
  open_school(school, true);
  reports::clsRptAnalyse analyse;
  analyse.RptAnalyseAll();
  analyse.RptAnalyseClass();
  EXPECT_EQ(files().size(), 3u);
  EXPECT_FALSE(fs::exists(report_file("四班")));
}

// A subject or class with results last time and none now has no report this time:
// the earlier one is renamed with 旧 and the user hears which and why.
TEST_F(AnalysisTest, ReportsNotMadeAgainAreRenamedOld) {
  auto school = small_school();
  school.classes.push_back(testing_support::make_class("四班", {{"郑九", {{70}, {50}}}}));
  open_school(school, true);
  auto run_all = [&] {
    reports::clsRptAnalyseSubject().RptAnalyseSubject();
    reports::clsRptAnalyse analyse;
    analyse.RptAnalyseAll();
    analyse.RptAnalyseClass();
    host_.set_display_alerts(false);
    book_->sheet("report").remove();
    host_.set_display_alerts(true);
  };
  run_all();
  ASSERT_TRUE(fs::exists(report_file("物理")));
  ASSERT_TRUE(fs::exists(report_file("四班")));
  EXPECT_TRUE(boxes().empty());

  // Nobody has a 物理 score now, and 四班 has no score at all.
  for (const char* cls : {"一班", "二班", "三班", "四班"})
    for (std::int32_t row = 2; row <= 4; ++row) book_->sheet(cls).set_value(row, 4, host::Value());
  book_->sheet("四班").set_value(2, 3, host::Value());
  run_all();
  ASSERT_EQ(boxes().size(), 2u);
  const std::string physics = title() + "（物理）", class4 = title() + "（四班）";
  EXPECT_EQ(boxes()[0].title, "未生成的报表");
  EXPECT_EQ(boxes()[0].text, "以下学科本次没有成绩，没有生成学科分析报表：物理。\n上次生成的“" +
                                 physics + ".xlsx”已改名为“" + physics +
                                 "（旧）.xlsx”，以免被当作本次的结果。");
  EXPECT_NE(boxes()[1].text.find("以下班级本次没有成绩，没有生成班级分析报表：四班。\n上次生成的“" +
                                 class4 + ".xlsx”已改名为“" + class4 + "（旧）.xlsx”"),
            std::string::npos)
      << boxes()[1].text;
  EXPECT_FALSE(fs::exists(report_file("物理")));
  EXPECT_FALSE(fs::exists(report_file("四班")));
  EXPECT_TRUE(fs::exists(folder() / (physics + "（旧）.xlsx")));
  EXPECT_TRUE(fs::exists(folder() / (class4 + "（旧）.xlsx")));
  EXPECT_TRUE(fs::exists(report_file("语文")));

  run_all();  // nothing left from before: nothing to say
  EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(AnalysisTest, PrintSwitchesPrintEachReportOnce) {
  struct Case {
    const char* value;
    bool prints;
  } cases[] = {{"是", true}, {"否", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    open_school(small_school(), true);
    set_setting(kPrintRow, 4, c.value);  // unit analysis
    set_setting(kPrintRow, 6, c.value);  // class analysis
    set_setting(kPrintRow, 5, "是");     // the subject analysis is not run here
    const std::size_t before = host_.print_requests().size();
    reports::clsRptAnalyse analyse;
    analyse.RptAnalyseAll();
    analyse.RptAnalyseSchool();
    analyse.RptAnalyseClass();
    if (c.prints) {
      EXPECT_EQ(printed_since(before), (V{title() + ".xlsx", title() + "（二班）.xlsx",
                                          title() + "（三班）.xlsx", title() + "（一班）.xlsx"}));
    } else {
      EXPECT_TRUE(printed_since(before).empty());
    }
    book_->close();
  }
}

TEST_F(AnalysisTest, ReportsNeedTheResultSheet) {
  open_school(small_school(), true);
  EXPECT_THROW(reports::clsRptAnalyse().RptAnalyseSchool(), host::HostError);
  EXPECT_THROW(reports::clsRptAnalyse().RptAnalyseClass(), host::HostError);
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(host_.screen_updating());
}

}  // namespace
