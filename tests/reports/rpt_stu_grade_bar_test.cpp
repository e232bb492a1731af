#include "reports/rpt_stu_grade_bar.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/school_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::make_class;
using testing_support::row_texts;
using V = std::vector<std::string>;

class GradeSlipsTest : public testing_support::SchoolTest {
 protected:
  fs::path slips() const { return dir_ / "期中" / "青山中学期中学生成绩条.xlsx"; }
  host::Sheet& read_back() { return host_.open(slips().string()).sheet(1); }

  static tmpl::DemoSchool school(std::vector<tmpl::DemoClass> classes) {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.scope_word = "县";
    s.subjects = {"语文", "数学"};
    s.classes = std::move(classes);
    return s;
  }
};

TEST_F(GradeSlipsTest, HeadingAboveEveryStudentByClassThenTotal) {
  // 二班 (er) before 一班 (yi) in pinyin order, though 一班 is listed first; within
  // a class by total. The blank line of 一班 has no slip.
  open_school(school({make_class("一班", {{"钱一", {{200}, {250}}}, {"", {{}, {}}}}),
                      make_class("二班", {{"孙二", {{240}, {240}}}, {"李三", {{250}, {250}}}})}),
              true);
  reports::clsRptStuGradeBar().RptStuGradeBar();

  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  host::Sheet& s = read_back();
  const V heading{"班级", "姓名", "语文", "数学", "总分", "平均分", "县名次"};
  EXPECT_EQ(row_texts(s, 1, 7), heading);
  EXPECT_EQ(row_texts(s, 2, 7), (V{"二班", "李三", "250", "250", "500", "250", "1"}));
  EXPECT_EQ(row_texts(s, 3, 7), heading);
  EXPECT_EQ(row_texts(s, 4, 7), (V{"二班", "孙二", "240", "240", "480", "240", "2"}));
  EXPECT_EQ(row_texts(s, 5, 7), heading);
  EXPECT_EQ(row_texts(s, 6, 7), (V{"一班", "钱一", "200", "250", "450", "225", "3"}));
  EXPECT_EQ(s.used_range(), (host::Rect{1, 1, 6, 7}));

  EXPECT_EQ(s.format(3, 2).font.name, "宋体");
  EXPECT_EQ(s.format(6, 2).horizontal, host::HAlign::Center);
  EXPECT_EQ(s.border(2, 2, host::BorderIndex::EdgeLeft).line, host::LineStyle::None);
  const host::PageSetup page = s.page_setup();
  EXPECT_TRUE(page.print_gridlines);
  // Every slip carries its heading: no title row is repeated above them.
  EXPECT_EQ(page.print_title_rows, "");
  EXPECT_EQ(page.orientation, host::Orientation::Portrait);
  EXPECT_EQ(page.paper_size, 9);
  EXPECT_EQ(page.right_footer, "&8页码：&P/&N");
}

TEST_F(GradeSlipsTest, SingleStudentGetsNoExtraHeading) {
  open_school(school({make_class("一班", {{"钱一", {{90}, {}}}})}), true);
  reports::clsRptStuGradeBar().RptStuGradeBar();
  host::Sheet& s = read_back();
  EXPECT_EQ(s.used_range(), (host::Rect{1, 1, 2, 7}));
  EXPECT_EQ(s.value(2, 2), host::Value("钱一"));
}

TEST_F(GradeSlipsTest, PrintSwitchIsColumnI) {
  struct Case {
    const char* grade_bar;
    const char* grade_list;
    std::size_t prints;
  } cases[] = {{"是", "否", 1}, {"否", "是", 0}, {"", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grade_bar);
    const std::size_t before = host_.print_requests().size();
    open_school(school({make_class("一班", {{"钱一", {{90}, {80}}}})}), true);
    set_setting(1 + 25, 9, c.grade_bar);
    set_setting(1 + 25, 2, c.grade_list);
    reports::clsRptStuGradeBar().RptStuGradeBar();
    ASSERT_EQ(host_.print_requests().size() - before, c.prints);
    if (c.prints) {
      EXPECT_EQ(fs::path(host_.print_requests().back().first), slips());
    }
    book_->close();
  }
}

TEST_F(GradeSlipsTest, LeftoverTableIsRefusedWithoutReport) {
  open_school(school({make_class("一班", {{"钱一", {{90}, {80}}}})}), true);
  book_->add_sheet().set_name("classes");
  EXPECT_THROW(reports::clsRptStuGradeBar().RptStuGradeBar(), host::HostError);
  EXPECT_FALSE(fs::exists(slips()));
}

}  // namespace
