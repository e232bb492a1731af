#include "reports/rpt_grade_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "report_util/page_fit.hpp"
#include "support/school_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::make_class;
using testing_support::row_texts;
using V = std::vector<std::string>;

class GradeListTest : public testing_support::SchoolTest {
 protected:
  // Listed against pinyin order (er 二, san 三, si 四, yi 一): 一班 is strong, 二班
  // has a tie and a blank line, 三班 one student, 四班 no students.
  tmpl::DemoSchool school() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.scope_word = "校";
    s.subjects = {"语文", "数学"};
    s.classes = {
        make_class("一班", {{"王五", {{100}, {95}}}, {"赵六", {{90}, {90}}}}),
        make_class(
            "二班",
            {{"张三", {{90}, {80}}}, {"", {{}, {}}}, {"李四", {{85}, {85}}}, {"周九", {{60}, {}}}}),
        make_class("三班", {{"孙八", {{50}, {50}}}}),
        make_class("四班", {}),
    };
    return s;
  }

  fs::path folder() const { return dir_ / "期中"; }
  fs::path report(const std::string& cls) const {
    return folder() / ("青山中学期中（" + cls + "）成绩表.xlsx");
  }
  std::vector<std::string> files() const { return testing_support::file_names(folder()); }
  host::Sheet& read_back(const fs::path& p) { return host_.open(p.string()).sheet(1); }
};

TEST_F(GradeListTest, OneWorkbookPerClassWithRanksTitleAndLayout) {
  open_school(school(), true);
  reports::clsRptGradeList().RptGradeList();

  // 四班 has nobody and gets no report; the working sheets are gone.
  EXPECT_EQ(files(), (V{"青山中学期中（一班）成绩表.xlsx", "青山中学期中（三班）成绩表.xlsx",
                        "青山中学期中（二班）成绩表.xlsx"}));
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->find_sheet("oneclass"), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());
  EXPECT_TRUE(boxes().empty());

  host::Sheet& two = read_back(report("二班"));
  EXPECT_EQ(two.value(1, 1), host::Value("青山中学期中（二班）成绩表"));
  EXPECT_EQ(row_texts(two, 2, 8),
            (V{"序号", "班级", "姓名", "语文", "数学", "总分", "平均分", "班名次"}));
  EXPECT_EQ(two.value(2, 9), host::Value("校名次"));
  // Tie on 170: same class rank, by pinyin name, the next rank skipping; the unit-wide
  // rank differs from the class rank. The blank line is gone.
  EXPECT_EQ(row_texts(two, 3, 9), (V{"1", "二班", "李四", "85", "85", "170", "85", "1", "3"}));
  EXPECT_EQ(row_texts(two, 4, 9), (V{"2", "二班", "张三", "90", "80", "170", "85", "1", "3"}));
  EXPECT_EQ(row_texts(two, 5, 9), (V{"3", "二班", "周九", "60", "", "60", "60", "3", "6"}));
  EXPECT_EQ(two.used_range(), (host::Rect{1, 1, 5, 9}));

  // A single student: running number 1, class rank 1, unit-wide rank 5.
  host::Sheet& three = read_back(report("三班"));
  EXPECT_EQ(row_texts(three, 3, 9), (V{"1", "三班", "孙八", "50", "50", "100", "50", "1", "5"}));
  EXPECT_EQ(three.used_range().bottom, 3);

  // Title font, centred across the table; body in the standard font.
  const host::CellFormat title = two.format(1, 1);
  EXPECT_EQ(title.font.name, "华文中宋");
  EXPECT_EQ(title.font.size, 16);
  EXPECT_TRUE(title.font.bold);
  for (std::int32_t c = 1; c <= 9; ++c)
    EXPECT_EQ(two.format(1, c).horizontal, host::HAlign::CenterAcrossSelection) << c;
  EXPECT_NE(two.format(1, 10).horizontal, host::HAlign::CenterAcrossSelection);
  const host::CellFormat body = two.format(4, 3);
  EXPECT_EQ(body.font.name, "宋体");
  EXPECT_EQ(body.font.size, 10);
  EXPECT_FALSE(body.font.bold);
  EXPECT_EQ(body.horizontal, host::HAlign::Center);
  EXPECT_EQ(body.vertical, host::VAlign::Center);

  // Table lines round A2:I5, thin outside and hairline inside; none on the title.
  const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
  const host::BorderLine hair{host::LineStyle::Continuous, host::BorderWeight::Hairline, {}};
  EXPECT_EQ(two.border(2, 1, host::BorderIndex::EdgeLeft), thin);
  EXPECT_EQ(two.border(2, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(two.border(5, 9, host::BorderIndex::EdgeRight), thin);
  EXPECT_EQ(two.border(5, 9, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(two.border(3, 4, host::BorderIndex::EdgeRight), hair);
  EXPECT_EQ(two.border(3, 4, host::BorderIndex::EdgeBottom), hair);
  EXPECT_EQ(two.border(1, 1, host::BorderIndex::EdgeTop).line, host::LineStyle::None);

  const host::PageSetup page = two.page_setup();
  EXPECT_EQ(page.paper_size, 9);
  EXPECT_EQ(page.orientation, host::Orientation::Portrait);
  EXPECT_EQ(page.print_title_rows, "$1:$2");
  EXPECT_TRUE(page.center_horizontally);
  EXPECT_NEAR(page.left_margin, 28.08, 0.01);
  EXPECT_NEAR(page.top_margin, 56.16, 0.01);
  EXPECT_EQ(page.left_footer, "&\"宋体,倾斜\"&6岚舟成绩分析助手");
  EXPECT_EQ(page.right_footer, "&8页码：&P/&N");
  // Columns fit the names, not the title: in every class's report, not only the first
  // one the working sheet made.
  for (const char* cls : {"二班", "三班", "一班"}) {
    SCOPED_TRACE(cls);
    host::Sheet& sheet = read_back(report(cls));
    EXPECT_LT(sheet.column_width(1), sheet.column_width(3) * 3);
  }
}

TEST_F(GradeListTest, PrintSwitchPrintsEachClassOnceInPinyinOrder) {
  struct Case {
    const char* value;
    bool prints;
  } cases[] = {{"是", true}, {"否", false}, {"", false}, {"是 ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::size_t before = host_.print_requests().size();
    open_school(school(), true);
    set_setting(4 + 25, 2, c.value);
    set_setting(4 + 25, 9, "是");  // the slips' switch is not this report's
    reports::clsRptGradeList().RptGradeList();
    std::vector<std::string> printed;
    for (std::size_t i = before; i < host_.print_requests().size(); ++i) {
      EXPECT_EQ(host_.print_requests()[i].second, 1);
      printed.push_back(fs::path(host_.print_requests()[i].first).filename().string());
    }
    if (c.prints) {
      EXPECT_EQ(printed, (V{"青山中学期中（二班）成绩表.xlsx", "青山中学期中（三班）成绩表.xlsx",
                            "青山中学期中（一班）成绩表.xlsx"}));
    } else {
      EXPECT_TRUE(printed.empty());
    }
    book_->close();
  }
}

TEST_F(GradeListTest, SecondRunReplacesTheFiles) {
  open_school(school(), true);
  reports::clsRptGradeList().RptGradeList();
  book_->sheet("三班").set_value(2, 3, 70);
  reports::clsRptGradeList().RptGradeList();
  EXPECT_EQ(files().size(), 3u);
  EXPECT_EQ(read_back(report("三班")).value(3, 6), host::Value(120));
}

// A class whose students have all gone has no list this time: last run's list is
// renamed with 旧, and the user is told.
TEST_F(GradeListTest, ClassWithoutStudentsNowHasItsOldListRenamed) {
  auto s = school();
  s.classes.back() = make_class("四班", {{"郑一", {{70}, {60}}}});
  open_school(s, true);
  reports::clsRptGradeList().RptGradeList();
  ASSERT_TRUE(fs::exists(report("四班")));
  for (std::int32_t c = 2; c <= 4; ++c) book_->sheet("四班").set_value(2, c, host::Value());
  reports::clsRptGradeList().RptGradeList();
  V want = {"青山中学期中（二班）成绩表.xlsx", "青山中学期中（三班）成绩表.xlsx",
            "青山中学期中（四班）成绩表（旧）.xlsx", "青山中学期中（一班）成绩表.xlsx"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(files(), want);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(
      boxes()[0].text,
      "本次没有生成以下班级的成绩表（这些班级没有学生）：四班。\n上次生成的“青山中学期中（四班）"
      "成绩表.xlsx”已改名为“青山中学期中（四班）成绩表（旧）.xlsx”，以免被当作本次的结果。");
}

TEST_F(GradeListTest, LargeClassLeavesNoRowsForTheNextOne) {
  // More counted rows than the working sheet's usual clearing reaches.
  std::vector<std::pair<std::string, testing_support::Scores>> many;
  for (int i = 0; i < 99; ++i)
    many.push_back({"学生" + std::to_string(i), {{50.0 + i % 40}, {60}}});
  auto s = school();
  s.classes[1] = make_class("二班", many);  // reported first
  open_school(s, true);
  host::Sheet& two = book_->sheet("二班");
  for (std::int32_t r = 101; r <= 131; ++r) {
    two.set_value(r, 1, "二班");
    two.set_value(r, 2, "补录" + std::to_string(r));
    two.set_value(r, 3, 10);
  }
  set_setting(22, 3, 130);
  reports::clsRptGradeList().RptGradeList();

  EXPECT_EQ(read_back(report("二班")).used_range().bottom, 2 + 130);
  // 三班 comes right after 二班 in the run and must hold its one student only.
  host::Sheet& three = read_back(report("三班"));
  EXPECT_EQ(three.used_range().bottom, 3);
  EXPECT_EQ(three.value(3, 3), host::Value("孙八"));
}

TEST_F(GradeListTest, LeftoverWorkingSheetIsRefusedWithoutReports) {
  for (const char* leftover : {"oneclass", "classes"}) {
    SCOPED_TRACE(leftover);
    open_school(school(), true);
    book_->add_sheet().set_name(leftover);
    EXPECT_THROW(reports::clsRptGradeList().RptGradeList(), host::HostError);
    EXPECT_TRUE(files().empty());
    book_->close();
  }
}

TEST_F(GradeListTest, NoStudentEndsNormallyWithOnlyTheMessage) {
  auto s = school();
  s.classes = {make_class("一班", {})};
  open_school(s, true);
  reports::clsRptGradeList().RptGradeList();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "没有学生");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->find_sheet("oneclass"), nullptr);
  EXPECT_TRUE(host_.screen_updating());
  EXPECT_FALSE(host_.quit_requested());
}

}  // namespace

namespace {

// Twelve subjects: the widest class list the settings allow.
tmpl::DemoSchool twelve_subject_school() {
  tmpl::DemoSchool s;
  s.unit = "青山中学";
  s.exam = "期中";
  s.scope_word = "校";
  s.subjects = {"语文", "数学", "英语", "物理", "化学", "生物",
                "政治", "历史", "地理", "音乐", "美术", "体育"};
  testing_support::Scores scores(12, 88.5);
  s.classes = {make_class("高一(10)班", {{"欧阳明轩", scores}, {"张三", scores}})};
  return s;
}

}  // namespace

// A report as wide as twelve subjects is scaled to print one page wide, instead of
// spilling its last columns onto a second page; a narrower one prints at full size.
TEST_F(GradeListTest, AWideClassListPrintsOnePageWide) {
  struct Case {
    tmpl::DemoSchool school;
    fs::path file;
    bool scaled;
  } cases[] = {
      {twelve_subject_school(), folder() / "青山中学期中（高一(10)班）成绩表.xlsx", true},
      {school(), report("一班"), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    open_school(c.school, true);
    reports::clsRptGradeList().RptGradeList();
    host::Sheet& sheet = read_back(c.file);
    const host::PageSetup page = sheet.page_setup();
    const double width = report_util::printed_width(sheet, sheet.used_range().right);
    EXPECT_LE(width * page.zoom / 100, report_util::printable_width(page));
    if (c.scaled) {
      EXPECT_LT(page.zoom, 100);
      EXPECT_GT(width * (page.zoom + 1) / 100, report_util::printable_width(page) * 0.97)
          << "scaled further down than the table needs";
    } else {
      EXPECT_EQ(page.zoom, 100);
    }
    book_->close();
  }
}
