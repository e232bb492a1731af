#include "prepare/copy_together.hpp"

#include <gtest/gtest.h>

#include "host/attach.hpp"
#include "prepare/working_sheet.hpp"
#include "support/school_fixture.hpp"

namespace {

using testing_support::make_class;
using testing_support::row_texts;
using testing_support::Scores;
using V = std::vector<std::string>;

class CopyTogetherTest : public testing_support::SchoolTest {
 protected:
  // Two subjects; the class list is not in pinyin order, and a class sheet has a blank
  // line among its counted rows and a student beyond its count.
  tmpl::DemoSchool school() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.scope_word = "校";
    s.subjects = {"语文", "数学"};
    s.classes = {
        make_class("二班", {{"张三", {{90}, {80}}}, {"", {{}, {}}}, {"李四", {{85}, {85}}}}),
        make_class("一班", {{"王五", {{100}, {95}}}, {"赵六", {{70}, {}}}, {"陈七", {{}, {}}}}),
    };
    return s;
  }
};

TEST_F(CopyTogetherTest, GathersRanksAndOrdersAllStudentsAsValues) {
  open_school(school());
  ASSERT_TRUE(prepare::clsCopyTogether().collect());

  host::Sheet& t = book_->active_sheet();
  EXPECT_EQ(t.name(), "classes");
  EXPECT_EQ(t.selection(), host::Rect::all());
  // Inserted just before the settings sheet.
  std::int32_t pos = 0;
  for (std::int32_t i = 1; i <= book_->sheet_count(); ++i)
    if (book_->sheet(i).name() == "classes") pos = i;
  EXPECT_EQ(book_->sheet(pos + 1).name(), "设置");

  EXPECT_EQ(row_texts(t, 1, 7), V(7, ""));
  EXPECT_EQ(row_texts(t, 2, 8),
            (V{"序号", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"}));
  // Total descending; equal totals (170) by pinyin name: 李 before 张. The blank
  // line is no student; the absent student totals 0 and takes the last rank.
  EXPECT_EQ(row_texts(t, 3, 8), (V{"", "一班", "王五", "100", "95", "195", "97.5", "1"}));
  EXPECT_EQ(row_texts(t, 4, 8), (V{"", "二班", "李四", "85", "85", "170", "85", "2"}));
  EXPECT_EQ(row_texts(t, 5, 8), (V{"", "二班", "张三", "90", "80", "170", "85", "2"}));
  EXPECT_EQ(row_texts(t, 6, 8), (V{"", "一班", "赵六", "70", "", "70", "70", "4"}));
  EXPECT_EQ(row_texts(t, 7, 3), (V{"", "一班", "陈七"}));
  EXPECT_EQ(t.value(7, 6), host::Value(0));
  EXPECT_EQ(t.value(7, 8), host::Value(5));
  // No score at all: the average is the spreadsheet's division error.
  EXPECT_TRUE(t.value(7, 7).is_error());
  EXPECT_EQ(t.used_range().bottom, 7);
  for (std::int32_t r = 3; r <= 7; ++r)
    for (std::int32_t c = 1; c <= 8; ++c) EXPECT_FALSE(t.formula_r1c1(r, c)) << r << "," << c;
}

TEST_F(CopyTogetherTest, ScoresTypedAsFormulasCountAsTheirValues) {
  open_school(school());
  book_->sheet("一班").set_value(3, 4, host::Value("=C3-20"));  // 赵六's 数学: 70 - 20
  ASSERT_TRUE(prepare::clsCopyTogether().collect());
  host::Sheet& t = book_->sheet("classes");
  EXPECT_EQ(row_texts(t, 3, 8), (V{"", "一班", "王五", "100", "95", "195", "97.5", "1"}));
  EXPECT_EQ(row_texts(t, 6, 8), (V{"", "一班", "赵六", "70", "50", "120", "60", "4"}));
  for (std::int32_t r = 3; r <= 7; ++r)
    for (std::int32_t c = 1; c <= 8; ++c) EXPECT_FALSE(t.formula_r1c1(r, c)) << r << "," << c;
}

TEST_F(CopyTogetherTest, TakesOnlyCountedRowsAndHeadingsFromTheFirstClass) {
  auto s = school();
  s.classes.insert(s.classes.begin(), make_class("三班", {{"孙八", {{60}, {60}}}}));
  open_school(s);
  // The first class has no students counted; the headings still come from its sheet.
  set_setting(21, 3, 0);
  book_->sheet("三班").set_value(1, 3, "国文");
  set_setting(22, 3, 1);  // 二班: only 张三
  ASSERT_TRUE(prepare::clsCopyTogether().collect());

  host::Sheet& t = book_->sheet("classes");
  EXPECT_EQ(t.value(2, 4), host::Value("国文"));
  EXPECT_EQ(t.used_range().bottom, 6);  // 张三 and 一班's three
  const host::Grid names = t.values({3, 3, 6, 3});
  EXPECT_EQ(names.at(0, 0), host::Value("王五"));
  EXPECT_EQ(names.at(1, 0), host::Value("张三"));
  for (const auto& v : names.cells) EXPECT_NE(v, host::Value("孙八"));
}

TEST_F(CopyTogetherTest, SingleStudentGetsTotalAverageAndRank) {
  auto s = school();
  s.classes = {make_class("一班", {{"王五", {{100}, {95}}}})};
  open_school(s);
  ASSERT_TRUE(prepare::clsCopyTogether().collect());
  host::Sheet& t = book_->sheet("classes");
  EXPECT_EQ(row_texts(t, 2, 8),
            (V{"序号", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"}));
  EXPECT_EQ(row_texts(t, 3, 8), (V{"", "一班", "王五", "100", "95", "195", "97.5", "1"}));
}

TEST_F(CopyTogetherTest, RankHeadingFollowsTheScopeWord) {
  for (const char* scope : {"", "县", "片区"}) {
    auto s = school();
    s.scope_word = scope;
    open_school(s);
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    EXPECT_EQ(book_->sheet("classes").value(2, 8), host::Value(std::string(scope) + "名次"));
    book_->close();
  }
}

TEST_F(CopyTogetherTest, NoStudentTellsTheUserAndLeavesNothingBehind) {
  auto s = school();
  s.classes = {make_class("一班", {{"", {{}, {}}}, {"", {{}, {}}}}), make_class("二班", {})};
  open_school(s);
  const std::int32_t sheets = book_->sheet_count();
  EXPECT_FALSE(prepare::clsCopyTogether().collect());

  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "由于没有学生，程序无法继续执行！");
  EXPECT_EQ(boxes()[0].title, "没有学生");
  EXPECT_EQ(boxes()[0].style, host::mb::kOkOnly | host::mb::kCritical);
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->sheet_count(), sheets);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_FALSE(host_.quit_requested());
}

TEST_F(CopyTogetherTest, TheCountNoteIsGivenOnceInAMenuItemsRun) {
  open_school(school());
  set_setting(22, 3, 1);  // 一班 leaves students out
  {
    host::ItemRun run;  // as the one-button analysis collects once per report
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    // Each report drops its working sheet.
    prepare::remove_working_sheets(host::attach(), *book_, {"classes"});
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    prepare::remove_working_sheets(host::attach(), *book_, {"classes"});
  }
  EXPECT_EQ(boxes().size(), 1u);
  {
    host::ItemRun next;
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
  }
  EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(CopyTogetherTest, CountsThatLeaveStudentsOutAreToldOnceAndTheTableStillBuilt) {
  auto s = school();
  s.classes.push_back(make_class("三班", {{"孙八", {{60}, {60}}}, {"周九", {{50}, {50}}}}));
  s.classes.push_back(make_class("四班", {{"吴十", {{40}, {40}}}}));
  open_school(s);
  set_setting(22, 3, 1);       // 一班: 赵六 and 陈七 left out
  set_setting(23, 3, "两个");  // 三班: text, the class is skipped
  set_setting(24, 3, -1);      // 四班: negative, skipped
  ASSERT_TRUE(prepare::clsCopyTogether().collect());

  // Only 二班 (its two named students) and 王五 are in the table.
  EXPECT_EQ(book_->sheet("classes").used_range().bottom, 2 + 2 + 1);
  ASSERT_EQ(boxes().size(), 1u);
  const std::string& text = boxes()[0].text;
  EXPECT_EQ(boxes()[0].style, host::mb::kOkOnly | host::mb::kInformation);
  EXPECT_EQ(boxes()[0].title, "学生人数");
  for (const char* part :
       {"一班：学生人数为 1，班级工作表第 2 行以下还有 2 名学生没有计入",
        "三班：学生人数“两个”不是数字（设置表 C23）", "四班：学生人数 -1 是负数（设置表 C24）"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // 二班's count takes its blank line; nobody of it is left out.
  EXPECT_EQ(text.find("二班"), std::string::npos) << text;
}

TEST_F(CopyTogetherTest, RowsWithoutANameAreNoStudentsAndAreNamedInTheNote) {
  auto s = school();
  // 一班: scores typed on a row whose name is missing, between two students; the
  // count (the template's formula) counts the names only.
  s.classes[1] = make_class("一班", {{"王五", {{100}, {95}}},
                                     {"", {{99}, {99}}},
                                     {"赵六", {{70}, {}}},
                                     {"", {{}, {}}},
                                     {"陈七", {{60}, {60}}}});
  open_school(s);
  set_setting(22, 3, "=COUNTA(一班!B:B)-COUNTA(一班!B1)");
  ASSERT_EQ(book_->sheet("设置").value(22, 3), host::Value(3));
  ASSERT_TRUE(prepare::clsCopyTogether().collect());

  host::Sheet& t = book_->sheet("classes");
  EXPECT_EQ(t.used_range().bottom, 2 + 2 + 3);  // 二班's two and 一班's three
  V names;
  for (std::int32_t r = 3; r <= 7; ++r) names.push_back(t.value(r, 3).as_text());
  EXPECT_EQ(names, (V{"王五", "李四", "张三", "陈七", "赵六"}));
  // Ranks run over students only: the nameless 198 takes none.
  EXPECT_EQ(t.value(3, 8), host::Value(1));
  ASSERT_EQ(boxes().size(), 1u);
  const std::string& text = boxes()[0].text;
  EXPECT_NE(text.find("一班：班级工作表第 3 行"), std::string::npos) << text;
  EXPECT_NE(text.find("填上学生姓名，或清除这些行"), std::string::npos) << text;
  EXPECT_EQ(text.find("学生人数"), std::string::npos) << "no count to change: " << text;
}

TEST_F(CopyTogetherTest, ClassesLongerThanTheTemplateAreCollectedWhole) {
  for (const std::int32_t size : {120, 300}) {
    SCOPED_TRACE(size);
    auto s = school();
    std::vector<std::pair<std::string, Scores>> students;
    for (std::int32_t i = 1; i <= size; ++i)
      students.push_back({"学生" + std::to_string(i), {static_cast<double>(i % 100), 50.0}});
    s.classes = {make_class("一班", students), s.classes[0]};
    open_school(s);
    set_setting(21, 3, size);
    // Column A of the class sheet ends at the template's row 100.
    book_->sheet("一班").clear_contents({101, 1, size + 1, 1});
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    host::Sheet& t = book_->sheet("classes");
    const host::Grid cls = t.values({3, 2, t.used_range().bottom, 2});
    std::int32_t in_class = 0;
    for (const host::Value& v : cls.cells) {
      EXPECT_FALSE(v.is_empty()) << "a student without a class";
      in_class += v == host::Value("一班") ? 1 : 0;
    }
    EXPECT_EQ(in_class, size);
    book_->close();
  }
}

TEST_F(CopyTogetherTest, EqualTotalsOfDecimalScoresShareARankAndGoByName) {
  auto s = school();
  s.subjects = {"语文", "数学", "英语"};
  s.classes = {make_class("一班", {{"赵", {60.1, 70.2, 80.3}},
                                   {"钱", {80.3, 60.1, 70.2}},
                                   {"孙", {70.2, 80.3, 60.1}},
                                   {"李", {70.2, 70.2, 70.2}}})};
  open_school(s);
  ASSERT_TRUE(prepare::clsCopyTogether().collect());
  host::Sheet& t = book_->sheet("classes");
  // 李 totals 210.60000000000002 added left to right; every total is 210.6.
  std::vector<V> rows;
  for (std::int32_t r = 3; r <= 6; ++r) {
    rows.push_back({t.value(r, 3).as_text(), t.value(r, 9).as_text()});
    EXPECT_EQ(t.value(r, 7), host::Value(210.6)) << r;
  }
  EXPECT_EQ(rows, (std::vector<V>{{"李", "1"}, {"钱", "1"}, {"孙", "1"}, {"赵", "1"}}));
}

TEST_F(CopyTogetherTest, CountsThatTakeEveryNamedStudentSayNothing) {
  open_school(school());
  ASSERT_TRUE(prepare::clsCopyTogether().collect());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(CopyTogetherTest, ClassWithoutItsSheetIsNamedWithTheWayToMendIt) {
  open_school(school());
  book_->sheet("一班").set_name("一班（旧）");  // a name edit never confirmed
  const std::int32_t sheets = book_->sheet_count();
  EXPECT_FALSE(prepare::clsCopyTogether().collect());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "缺少班级工作表");
  EXPECT_NE(boxes()[0].text.find("“一班”"), std::string::npos) << boxes()[0].text;
  EXPECT_NE(boxes()[0].text.find("【确定修改班级名称】"), std::string::npos) << boxes()[0].text;
  EXPECT_EQ(book_->sheet_count(), sheets);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
}

TEST_F(CopyTogetherTest, LeftoverTableIsRefusedBeforeAnythingChanges) {
  open_school(school());
  book_->add_sheet().set_name("classes");
  const std::int32_t sheets = book_->sheet_count();
  try {
    prepare::clsCopyTogether().copytogether();
    FAIL() << "a leftover classes sheet was accepted";
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("classes"), std::string::npos) << e.what();
  }
  EXPECT_EQ(book_->sheet_count(), sheets);
}

// Inside a SharedStudentTable the first collection is kept and given again (so a score
// changed in between does not show), in the first one's place; the kept copy goes with it.
TEST_F(CopyTogetherTest, ASharedTableIsBuiltOnceAndGivenAsItWasMade) {
  open_school(school());
  auto sheet_names = [&] {
    V names;
    for (std::int32_t i = 1; i <= book_->sheet_count(); ++i)
      names.push_back(book_->sheet(i).name());
    return names;
  };
  const V before = sheet_names();
  host::Application& app = host::attach();
  auto table_rows = [&] {
    V rows;
    for (std::int32_t r = 1; r <= 8; ++r)
      for (const std::string& t : row_texts(book_->sheet("classes"), r, 8)) rows.push_back(t);
    return rows;
  };
  V first, second, names_with_table;
  {
    prepare::SharedStudentTable shared(app);
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    first = table_rows();
    names_with_table = sheet_names();
    const host::CellFormat cell = book_->sheet("classes").format(3, 3);
    prepare::remove_working_sheets(app, *book_, {"classes"});

    host::Sheet& one = book_->sheet("一班");
    one.unprotect(host_.settings().protection_password);
    one.set_value(2, 3, host::Value(10));
    ASSERT_TRUE(prepare::clsCopyTogether().collect());
    host::Sheet& t = book_->active_sheet();
    EXPECT_EQ(t.name(), "classes");
    EXPECT_EQ(t.selection(), host::Rect::all());
    EXPECT_EQ(t.visibility(), host::Visibility::Visible);
    EXPECT_EQ(t.format(3, 3).font.name, cell.font.name);
    EXPECT_EQ(t.format(3, 3).font.size, cell.font.size);
    second = table_rows();
    EXPECT_EQ(sheet_names(), names_with_table);
    prepare::remove_working_sheets(app, *book_, {"classes"});
  }
  EXPECT_EQ(second, first);
  EXPECT_EQ(sheet_names(), before);
  // Outside it, a collection sees the class sheets as they now are.
  ASSERT_TRUE(prepare::clsCopyTogether().collect());
  EXPECT_EQ(row_texts(book_->sheet("classes"), 3, 8),
            (V{"", "二班", "李四", "85", "85", "170", "85", "1"}));
}

}  // namespace
