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

TEST_F(GradeSortTest, MissingClassSheetIsAHostError) {
  open_school(school());
  host_.set_display_alerts(false);
  book_->sheet("三班").remove();
  EXPECT_THROW(prepare::clsGradeSort().GradeSort(), host::HostError);
}

}  // namespace
