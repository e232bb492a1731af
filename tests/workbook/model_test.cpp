#include <gtest/gtest.h>

#include "assistant_fixture.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/model.hpp"

using testing_support::Assistant;
using testing_support::options;

TEST(Template, SettingsSheetIsProtectedAndListsMatchTheOptions) {
  Assistant a(options({"高一(1)班", "高一(2)班"}, {"语文", "数学", "物理"}));
  workbook::Model m(a.host);
  EXPECT_TRUE(a.settings().is_protected());
  EXPECT_EQ(m.class_count(), 2);
  EXPECT_EQ(m.subject_count(), 3);
  EXPECT_EQ(m.class_names(), (std::vector<std::string>{"高一(1)班", "高一(2)班"}));
  EXPECT_EQ(m.subject_names(), (std::vector<std::string>{"语文", "数学", "物理"}));
  EXPECT_EQ(m.setting_text(workbook::cell::kExamName), "期中考试");
  // A name of nothing but spaces is no name, to every command that reads it.
  for (const char* spaces : {"   ", " \t", "\xE3\x80\x80 "}) {
    a.settings().unprotect(m.password());
    a.settings().set_value(5, 7, host::Value(spaces));
    EXPECT_EQ(m.setting_text(workbook::cell::kExamName), "");
  }
  a.settings().set_value(5, 7, host::Value(" 期中 "));
  EXPECT_EQ(m.setting_text(workbook::cell::kExamName), " 期中 ");
  a.settings().set_value(5, 7, host::Value("期中考试"));
  a.settings().protect(m.password(), true);
  host::Sheet& cls = m.class_sheet("高一(2)班");
  EXPECT_EQ(cls.value(1, 1), host::Value("班级"));
  EXPECT_EQ(cls.value(1, 2), host::Value("姓名"));
  EXPECT_EQ(cls.value(1, 5), host::Value("物理"));
  EXPECT_EQ(cls.value(100, 1), host::Value("高一(2)班"));
  EXPECT_TRUE(cls.value(101, 1).is_empty());
  EXPECT_EQ(a.sheet("historygrade").visibility(), host::Visibility::VeryHidden);
  EXPECT_TRUE(a.sheet("综合分析").is_protected());
  EXPECT_TRUE(a.sheet("考号").comment(1, 4).has_value());
  // Input cells take typing on the protected sheet; the class names do not.
  EXPECT_FALSE(a.settings().format(5, 7).locked);
  EXPECT_TRUE(a.settings().format(21, 1).locked);
  EXPECT_FALSE(a.settings().button("CmdBtnchangeBJ")->visible());
  EXPECT_FALSE(a.settings().button("CmdBtnchangeXK")->visible());
  // Switch rows sit below the class list: 2 classes -> rows 26 and 27.
  EXPECT_TRUE(m.one_button_switch(workbook::ReportColumn::GradeList));
  EXPECT_FALSE(m.print_switch(workbook::ReportColumn::StuHistory));
}

TEST(Template, SettingsSheetShowsWhatToFillInAndWhatTheProgramKeeps) {
  Assistant a(options({"实验中学高一(10)班", "二班"}, {"语文", "数学"}));
  host::Sheet& s = a.settings();
  // The title row holds its 16-point title; the scope word shows before any start-up.
  EXPECT_GE(s.row_height(1), 16 * 1.25);
  EXPECT_EQ(s.value(2, 5), host::Value("镇"));

  // Every cell that takes typing is marked with a fill, and only those.
  const std::int32_t n = 2;
  for (std::int32_t row = 1; row <= n + 27; ++row)
    for (std::int32_t col = 1; col <= 17; ++col) {
      const host::CellFormat f = s.format(row, col);
      EXPECT_EQ(f.fill.has_value(), !f.locked) << row << "," << col;
    }
  // Values the program keeps are not presented as input: grey, locked.
  for (const auto& [row, col] : {std::pair{2, 5}, {2, 8}, {9, 2}, {9, 3}}) {
    EXPECT_TRUE(s.format(row, col).font.italic) << row << "," << col;
    EXPECT_TRUE(s.format(row, col).locked) << row << "," << col;
  }
  // A label beside its value ends with the full-width colon.
  for (const auto& [row, col] : {std::pair{2, 4},
                                 {2, 7},
                                 {5, 2},
                                 {5, 6},
                                 {11, 5},
                                 {12, 5},
                                 {15, 5},
                                 {20, 5},
                                 {n + 24, 1},
                                 {n + 25, 1}}) {
    const std::string label = s.value(row, col).as_text();
    ASSERT_GE(label.size(), 3u) << row << "," << col;
    EXPECT_EQ(label.substr(label.size() - 3), "：") << label;
  }
  EXPECT_EQ(s.page_setup().orientation, host::Orientation::Landscape);

  // A class sheet's column A shows the whole class name (two units a Chinese character).
  EXPECT_GE(a.sheet("实验中学高一(10)班").column_width(1), 6 * 2 + 4 + 2);
  EXPECT_GE(a.sheet("二班").column_width(1), 8);
}

TEST(Template, RefusesClassNamesThatCannotNameASheet) {
  for (const char* bad : {"高一/1班", "", "701", "设置", "a[1]"}) {
    tmpl::AssistantOptions o = options({"甲班", bad}, {"语文"});
    EXPECT_FALSE(tmpl::check_options(o).empty()) << bad;
  }
  EXPECT_FALSE(tmpl::check_options(options({"甲班", "甲班"}, {"语文"})).empty());
  EXPECT_TRUE(tmpl::check_options(options({"701班", "7班01"}, {"语文"})).empty());
}

struct CountCase {
  const char* what;
  std::vector<host::Value> classes;   // A21 downwards
  std::vector<host::Value> subjects;  // F20 rightwards
  int classes_expected, subjects_expected;
};

TEST(ChkClassNum, CountsUpToTheFirstEmptyCell) {
  std::vector<CountCase> cases = {
      {"gap ends the list",
       {"一班", "二班", "三班", "四班", "五班", host::Value(), "七班"},
       {"语文", "数学", "英语", host::Value(), "物理"},
       5,
       3},
      {"number 0 is empty",
       {"一班", host::Value(0), "三班"},
       {"语文", host::Value(0), "英语"},
       1,
       1},
      {"a number is not empty", {"一班", host::Value(701)}, {"语文"}, 2, 1},
      {"no stop at column Q",
       {"一班"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"},
       1,
       14},
  };
  for (const auto& c : cases) {
    Assistant a(options({"一班"}, {"语文"}));
    host::Sheet& s = a.settings();
    s.unprotect("=pzkr+317");
    s.clear_contents({21, 1, 40, 1});
    s.clear_contents({20, 6, 20, 30});
    for (std::size_t i = 0; i < c.classes.size(); ++i)
      s.set_value(21 + static_cast<int>(i), 1, c.classes[i]);
    for (std::size_t i = 0; i < c.subjects.size(); ++i)
      s.set_value(20, 6 + static_cast<int>(i), c.subjects[i]);
    s.protect("=pzkr+317", true);
    a.sheet("考号").select();

    workbook::clsChkClassNum().ChkClassNum();
    EXPECT_EQ(s.value(9, 2), host::Value(c.classes_expected)) << c.what;
    EXPECT_EQ(s.value(9, 3), host::Value(c.subjects_expected)) << c.what;
    EXPECT_TRUE(s.is_protected()) << c.what;
    EXPECT_EQ(a.book.active_sheet().name(), "设置") << c.what;
  }
}

TEST(ChkClassNum, UsesTheInstallationPasswordAndSeesChangesBetweenCalls) {
  host::Settings settings;
  settings.protection_password = "另一个口令";
  Assistant a(options({"一班", "二班"}, {"语文"}), settings);
  EXPECT_THROW(a.settings().unprotect("=pzkr+317"), host::HostError);
  workbook::clsChkClassNum().ChkClassNum();
  EXPECT_EQ(a.get(9, 2), host::Value(2));
  a.set(23, 1, "三班");
  workbook::clsChkClassNum().ChkClassNum();
  EXPECT_EQ(a.get(9, 2), host::Value(3));
}

TEST(ChkClassNum, WithoutARunningHostFailsAndWithoutSettingsSheetToo) {
  EXPECT_THROW(workbook::clsChkClassNum().ChkClassNum(), host::HostError);
  Assistant a;
  a.host.set_display_alerts(false);
  a.settings().set_name("设置1");
  try {
    workbook::clsChkClassNum().ChkClassNum();
    FAIL() << "a workbook without the settings sheet was taken";
  } catch (const host::HostError& e) {
    // Says what is wrong with the workbook, not a bare lookup failure.
    EXPECT_NE(std::string(e.what()).find("不是成绩分析助手工作簿"), std::string::npos) << e.what();
  }
}
