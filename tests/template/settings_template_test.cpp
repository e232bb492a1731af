// The settings sheet offers its switches and the top-student standard as drop-down
// lists, and the lists survive saving and reopening the workbook.
#include <gtest/gtest.h>

#include "assistant_fixture.hpp"
#include "host/error.hpp"

using testing_support::Assistant;
using testing_support::options;
using testing_support::TempDir;

namespace {

using Choices = std::vector<std::string>;

void expect_lists(host::Sheet& s, std::int32_t classes) {
  EXPECT_EQ(s.list_validation(9, 5), (Choices{"总分", "名次"}));
  std::int32_t one_button = classes + 24, print = classes + 25;
  for (std::int32_t row : {one_button, print})
    for (std::int32_t col : {2, 10}) EXPECT_EQ(s.list_validation(row, col), (Choices{"是", "否"}));
  EXPECT_TRUE(s.list_validation(one_button, 11).empty());
  EXPECT_TRUE(s.list_validation(9, 6).empty()) << "the number beside the standard is typed";
}

TEST(SettingsTemplate, SwitchesAndTopStudentStandardAreDropDownListsThatSurviveASave) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学"}));
  expect_lists(a.settings(), 2);

  TempDir dir("settings_lists");
  std::string path = dir.str() + "/助手.xlsx";
  a.book.save_as(path);
  host::Workbook& back = a.host.open(path);
  EXPECT_TRUE(back.unkept_features().empty()) << back.unkept_features().front();
  expect_lists(back.sheet("设置"), 2);
}

// 优秀线, 及格线 and 低分线 follow each subject's 满分 at 85%, 60% and 40% (the help text
// says so) until a score is typed over one of them; the formulas survive a save.
TEST(SettingsTemplate, ScoreLinesFollowTheFullMarkUntilOneIsTyped) {
  Assistant a(options({"一班"}, {"语文", "物理"}));
  auto lines = [&](std::int32_t col) {
    return std::vector<host::Value>{a.get(13, col), a.get(14, col), a.get(15, col)};
  };
  using Lines = std::vector<host::Value>;
  EXPECT_EQ(lines(6), (Lines{host::Value(127.5), host::Value(90), host::Value(60)}));
  EXPECT_EQ(lines(7), (Lines{host::Value(85), host::Value(60), host::Value(40)}));
  EXPECT_NE(a.get(16, 5).as_text().find("85%、60%、40%"), std::string::npos);

  a.set(12, 6, 100);
  EXPECT_EQ(lines(6), (Lines{host::Value(85), host::Value(60), host::Value(40)}));
  a.set(13, 6, 90);
  a.set(12, 6, 120);
  EXPECT_EQ(lines(6), (Lines{host::Value(90), host::Value(72), host::Value(48)}));

  TempDir dir("score_lines");
  const std::string path = dir.str() + "/助手.xlsx";
  a.book.save_as(path);
  host::Sheet& back = a.host.open(path).sheet("设置");
  EXPECT_TRUE(back.formula_a1(14, 7).has_value());
  EXPECT_EQ(back.value(15, 6), host::Value(48));
}

TEST(SettingsTemplate, ListValidationRefusesChoicesItCannotKeep) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = a.sheet("一班");
  EXPECT_THROW(s.set_list_validation({2, 3, 5, 3}, {"缺考", "作弊,零分"}, "", ""), host::HostError);
  EXPECT_THROW(s.set_list_validation({2, 3, 5, 3}, {}, "", ""), host::HostError);
  EXPECT_THROW(s.set_list_validation({2, 3, 5, 3}, {std::string(256, 'x')}, "", ""),
               host::HostError);
  EXPECT_THROW(s.set_list_validation({2, 3, 5, 3}, {"是"}, std::string(33, 't'), ""),
               host::HostError);
  EXPECT_TRUE(s.list_validation(2, 3).empty());
  // Quotes in a choice are kept as typed.
  s.set_list_validation({2, 3, 5, 3}, {"\"缺\"考", "正常"}, "", "");
  EXPECT_EQ(s.list_validation(5, 3), (Choices{"\"缺\"考", "正常"}));
}

}  // namespace
