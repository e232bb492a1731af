#include "prepare/grade_sort.hpp"

#include <gtest/gtest.h>

#include "support/school_fixture.hpp"

namespace {

using testing_support::make_class;
using testing_support::Scores;

class GradeSortTest : public testing_support::SchoolTest {
 protected:
  tmpl::DemoSchool school() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.subjects = {"语文", "数学"};
    s.classes = {
        make_class(
            "一班",
            {{"甲", {{70}, {}}}, {"乙", {{90}, {60}}}, {"丙", {{80}, {99}}}, {"丁", {{}, {75}}}}),
        make_class("二班", {{"戊", {{50}, {40}}}, {"己", {{60}, {30}}}}),
        make_class("三班", {{"庚", {{88}, {77}}}}),
    };
    return s;
  }
  std::vector<std::string> column(const std::string& sheet, std::int32_t col, std::int32_t rows) {
    std::vector<std::string> out;
    for (std::int32_t r = 2; r <= rows + 1; ++r)
      out.push_back(book_->sheet(sheet).value(r, col).as_text());
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(GradeSortTest, EachColumnSortedDescendingAndCutToTheCountedNumber) {
  open_school(school());
  // Counted numbers: 2 of 4, 0 (every score cleared), blank (none), above the class size.
  set_setting(21, 4, 2.0);
  set_setting(22, 4, host::Value());
  set_setting(23, 4, 5.0);
  prepare::clsGradeSort().GradeSort();

  EXPECT_EQ(column("一班", 3, 4), (V{"90", "80", "", ""}));
  EXPECT_EQ(column("一班", 4, 4), (V{"99", "75", "", ""}));
  // Names, classes and headings stay where they were.
  EXPECT_EQ(column("一班", 2, 4), (V{"甲", "乙", "丙", "丁"}));
  EXPECT_EQ(book_->sheet("一班").value(1, 3), host::Value("语文"));
  EXPECT_EQ(book_->sheet("一班").value(3, 1), host::Value("一班"));
  EXPECT_EQ(column("二班", 3, 2), (V{"", ""}));
  EXPECT_EQ(column("二班", 2, 2), (V{"戊", "己"}));
  EXPECT_EQ(column("三班", 3, 1), (V{"88"}));
  EXPECT_EQ(book_->active_sheet().name(), "三班");
}

TEST_F(GradeSortTest, SnapshotPutsSortedSheetsBackAsTheyWere) {
  open_school(school());
  book_->sheet("二班").set_value(3, 4, host::Value("=C3*2"));
  auto kept = prepare::ClassScoreSnapshot::take(host_);
  set_setting(21, 4, 1.0);
  prepare::clsGradeSort().GradeSort();
  ASSERT_EQ(column("一班", 3, 4), (V{"90", "", "", ""}));
  kept.restore(host_);
  EXPECT_EQ(column("一班", 3, 4), (V{"70", "90", "80", ""}));
  EXPECT_EQ(column("一班", 4, 4), (V{"", "60", "99", "75"}));
  EXPECT_EQ(book_->sheet("二班").formula_a1(3, 4), std::optional<std::string>("=C3*2"));
  EXPECT_EQ(book_->sheet("二班").value(3, 4), host::Value(120.0));
}

TEST_F(GradeSortTest, SnapshotPutsBackFormatsAndCommentsWithTheScores) {
  open_school(school());
  host::Sheet& one = book_->sheet("一班");
  // The score check's red mark on 乙's 语文, and a teacher's note on 丙's.
  host::FontChange red;
  red.color = host::Color::from_rgb(255, 0, 0);
  one.set_font(host::Rect::cell(3, 3), red);
  one.set_comment(4, 3, "补考成绩");
  const std::int32_t sheets = book_->sheet_count();
  auto kept = prepare::ClassScoreSnapshot::take(host_);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  set_setting(21, 4, 1.0);
  prepare::clsGradeSort().GradeSort();
  kept.restore(host_);
  EXPECT_EQ(column("一班", 3, 4), (V{"70", "90", "80", ""}));
  EXPECT_EQ(one.format(3, 3).font.color, host::Color::from_rgb(255, 0, 0));
  EXPECT_NE(one.format(2, 3).font.color, host::Color::from_rgb(255, 0, 0));
  EXPECT_EQ(one.comment(4, 3), std::optional<std::string>("补考成绩"));
  EXPECT_FALSE(one.comment(2, 3).has_value());
  EXPECT_EQ(book_->sheet_count(), sheets) << "the working sheet is gone";
}

TEST_F(GradeSortTest, CountedNumbersTypedAsTextCountAsTheirNumber) {
  open_school(school());
  set_setting(21, 4, "2");     // '2 typed as text
  set_setting(22, 4, "全班");  // no number: told, the class is only sorted
  prepare::clsGradeSort().GradeSort();
  EXPECT_EQ(column("一班", 3, 4), (V{"90", "80", "", ""}));
  EXPECT_EQ(column("二班", 3, 2), (V{"60", "50"}));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.find("二班：设置!D22 为“全班”"), std::string::npos) << boxes()[0].text;
}

TEST_F(GradeSortTest, AClassLongerThanTheTemplateIsSortedAndCutWhole) {
  auto s = school();
  std::vector<std::pair<std::string, Scores>> students;
  for (int i = 1; i <= 150; ++i) students.push_back({"生" + std::to_string(i), {i * 0.5, 1.0}});
  s.classes[0] = make_class("一班", students);
  open_school(s);
  set_setting(21, 4, 120.0);
  prepare::clsGradeSort().GradeSort();
  host::Sheet& one = book_->sheet("一班");
  EXPECT_EQ(one.value(2, 3), host::Value(75.0));
  EXPECT_EQ(one.value(121, 3), host::Value(15.5));
  EXPECT_TRUE(one.value(122, 3).is_empty());
  EXPECT_TRUE(one.value(151, 3).is_empty());
}

TEST_F(GradeSortTest, MissingClassSheetIsAHostError) {
  open_school(school());
  host_.set_display_alerts(false);
  book_->sheet("三班").remove();
  EXPECT_THROW(prepare::clsGradeSort().GradeSort(), host::HostError);
}

}  // namespace
