#include "tracking/history.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/school_fixture.hpp"
#include "tracking/duplicate_students.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::make_class;
using testing_support::row_texts;
using V = std::vector<std::string>;

class HistoryTest : public testing_support::SchoolTest {
 protected:
  // 二班 (er) before 一班 (yi); 一班 holds a blank line.
  static tmpl::DemoSchool school() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.scope_word = "校";
    s.subjects = {"语文", "数学"};
    s.classes = {
        make_class("一班", {{"钱一", {{60}, {70}}}, {"", {{}, {}}}, {"赵二", {{90}, {90}}}}),
        make_class("二班", {{"孙三", {{80}, {80}}}})};
    return s;
  }
  host::Sheet& store() { return book_->sheet("historygrade"); }
  // Saves the current exam under `exam` into the store.
  void save_as_exam(const std::string& exam) {
    set_setting(5, 7, exam);
    tracking::clsHistory().SaveHistory();
  }
  // Column A of the store, rows 1 to its last used row.
  V exam_column() {
    V out;
    for (std::int32_t r = 1; r <= store().used_range().bottom; ++r)
      out.push_back(store().value(r, 1).as_text());
    return out;
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& r : boxes()) out.push_back(r.title);
    return out;
  }
  fs::path folder() const { return dir_ / "期中"; }
};

TEST_F(HistoryTest, SavesAppendBlocksUnderOneHeadingRow) {
  open_school(school(), true);
  save_as_exam("期中");
  ASSERT_EQ(titles(), V{"存入成功"});
  EXPECT_EQ(boxes()[0].text, "成功地将本次考试成绩存入到了历次成绩表中。");

  // Row 1 empty, the heading row, the records by class (pinyin) then total; the blank
  // line of the class sheet is nobody's record.
  EXPECT_EQ(row_texts(store(), 1, 8), V(8, ""));
  EXPECT_EQ(row_texts(store(), 2, 8),
            (V{"考试名称", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"}));
  EXPECT_EQ(row_texts(store(), 3, 8), (V{"期中", "二班", "孙三", "80", "80", "160", "80", "2"}));
  EXPECT_EQ(row_texts(store(), 4, 8), (V{"期中", "一班", "赵二", "90", "90", "180", "90", "1"}));
  EXPECT_EQ(row_texts(store(), 5, 8), (V{"期中", "一班", "钱一", "60", "70", "130", "65", "3"}));
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  book_->sheet("二班").set_value(2, 3, 100);
  save_as_exam("期末");
  EXPECT_EQ(exam_column(), (V{"", "考试名称", "期中", "期中", "期中", "", "期末", "期末", "期末"}));
  EXPECT_EQ(row_texts(store(), 6, 8), V(8, ""));
  EXPECT_EQ(row_texts(store(), 7, 8), (V{"期末", "二班", "孙三", "100", "80", "180", "90", "1"}));
  EXPECT_FALSE(store().formula_r1c1(7, 6).has_value());

  // The store stays very hidden in the file.
  book_->save();
  host::Workbook& again = host_.open((dir_ / "助手.xlsx").string());
  EXPECT_EQ(again.sheet("historygrade").visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(again.sheet("historygrade").value(9, 3), host::Value("钱一"));
}

TEST_F(HistoryTest, ClearAsksFirstAndASaveAfterItStartsAfresh) {
  struct Case {
    const char* what;
    bool save_between;
  } cases[] = {{"straight after the clear", false}, {"after saving the workbook", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_school(school(), true);
    save_as_exam("期中");
    save_as_exam("期末");
    ui_.records.clear();

    tracking::clsHistory().ClearHistory();  // nobody answers: No
    ui_.answers.push_back(host::Answer::No);
    tracking::clsHistory().ClearHistory();
    ASSERT_EQ(titles(), (V{"确认清空历次成绩表", "确认清空历次成绩表"}));
    EXPECT_EQ(boxes()[0].text, "您真的要清空历次考试成绩表吗？");
    EXPECT_EQ(boxes()[0].style, host::mb::kYesNo | host::mb::kDefaultButton2);
    EXPECT_EQ(store().used_range().bottom, 9);

    ui_.answers.push_back(host::Answer::Yes);
    tracking::clsHistory().ClearHistory();
    EXPECT_EQ(titles().back(), "清空成功");
    EXPECT_EQ(boxes().back().text, "成功地将历次考试成绩表清空，但需要保存后才能生效。");
    EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
    EXPECT_TRUE(store().value(3, 3).is_empty());

    if (c.save_between) {
      book_->save();
      book_ = &host_.open((dir_ / "助手.xlsx").string());
    }
    save_as_exam("期末");
    EXPECT_EQ(exam_column(), (V{"", "考试名称", "期末", "期末", "期末"}));
    EXPECT_EQ(store().value(2, 2), host::Value("班级"));
    book_->close();
  }
}

TEST_F(HistoryTest, DeleteRemovesTheEarliestBlockOfTheName) {
  struct Case {
    const char* typed;
    std::vector<host::Answer> answers;
    V titles;
    V exams;  // column A afterwards
  } cases[] = {
      // The first of two blocks of one name, with the empty row after it.
      {"期中",
       {host::Answer::Yes},
       {"确认删除"},
       {"", "考试名称", "月考", "月考", "月考", "", "期中", "期中", "期中"}},
      // The middle block.
      {"月考",
       {host::Answer::Yes},
       {"确认删除"},
       {"", "考试名称", "期中", "期中", "期中", "", "期中", "期中", "期中"}},
      {"月考",
       {host::Answer::No},
       {"确认删除"},
       {"", "考试名称", "期中", "期中", "期中", "", "月考", "月考", "月考", "", "期中", "期中",
        "期中"}},
      // Exactly as typed: surrounding blanks are part of the name.
      {" 月考",
       {},
       {"没找到"},
       {"", "考试名称", "期中", "期中", "期中", "", "月考", "月考", "月考", "", "期中", "期中",
        "期中"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open_school(school(), true);
    save_as_exam("期中");
    save_as_exam("月考");
    save_as_exam("期中");
    ui_.records.clear();
    ui_.inputs.push_back(std::string(c.typed));
    for (host::Answer a : c.answers) ui_.answers.push_back(a);
    tracking::clsHistory().DelOneGrade();
    ASSERT_GE(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].kind, "input");
    EXPECT_EQ(boxes()[0].title, "输入考试名称");
    EXPECT_EQ(boxes()[0].text, "请准确输入您要删除的考试名称：");
    EXPECT_EQ(boxes()[1].title, c.titles[0]);
    if (c.titles[0] == "确认删除") {
      EXPECT_EQ(boxes()[1].text, "最早存入历次成绩表的“" + std::string(c.typed) +
                                     "”的记录有【3】条。您真的要删除这些记录吗？");
      EXPECT_EQ(boxes()[1].style, host::mb::kYesNo | host::mb::kDefaultButton2);
    } else {
      EXPECT_EQ(boxes()[1].text, "没有找到有关“" + std::string(c.typed) +
                                     "”的记录，请确保您输入的考试名称是正确的。");
    }
    EXPECT_EQ(exam_column(), c.exams);
    EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
    EXPECT_EQ(book_->active_sheet().name(), "设置");
    book_->close();
  }
}

TEST_F(HistoryTest, DeletingTheLastBlockLeavesItsSeparatorAndTheNextSaveFollowsOn) {
  open_school(school(), true);
  save_as_exam("期中");
  save_as_exam("月考");
  ui_.inputs.push_back(std::string("月考"));
  ui_.answers.push_back(host::Answer::Yes);
  tracking::clsHistory().DelOneGrade();
  EXPECT_EQ(exam_column(), (V{"", "考试名称", "期中", "期中", "期中"}));
  save_as_exam("期末");
  EXPECT_EQ(exam_column(), (V{"", "考试名称", "期中", "期中", "期中", "", "期末", "期末", "期末"}));
}

// A store edited by hand, one block straight after another: the delete takes the
// block and never a record of the next exam.
TEST_F(HistoryTest, DeleteKeepsARecordOfAnotherExamThatFollowsDirectly) {
  open_school(school(), true);
  save_as_exam("期中");
  save_as_exam("月考");
  store().remove(host::Rect::rows(6, 6), host::Shift::Up);  // the separator row
  ui_.inputs.push_back(std::string("期中"));
  ui_.answers.push_back(host::Answer::Yes);
  tracking::clsHistory().DelOneGrade();
  EXPECT_EQ(exam_column(), (V{"", "考试名称", "月考", "月考", "月考"}));
}

TEST_F(HistoryTest, DeleteQuotesALongNameShortened) {
  // A pasted page of text, or a long exam name typed exactly: the boxes quote at most
  // a hundred characters of it.
  const std::string exam(150 * 3, 'x');
  const std::string pasted(4000, 'y');
  for (const std::string& typed : {exam, pasted}) {
    open_school(school(), true);
    save_as_exam(exam);
    ui_.records.clear();
    ui_.inputs.push_back(typed);
    ui_.answers.push_back(host::Answer::No);
    tracking::clsHistory().DelOneGrade();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].title, typed == exam ? "确认删除" : "没找到");
    EXPECT_NE(boxes()[1].text.find(typed.substr(0, 100) + "…"), std::string::npos);
    EXPECT_LT(boxes()[1].text.size(), 250u);
    book_->close();
  }
}

TEST_F(HistoryTest, EmptyOrCancelledNameDoesNothing) {
  for (std::optional<std::string> typed :
       {std::optional<std::string>(), std::optional<std::string>("  "),
        std::optional<std::string>("\xE3\x80\x80"), std::optional<std::string>("")}) {
    open_school(school(), true);
    save_as_exam("期中");
    ui_.records.clear();
    ui_.inputs.push_back(typed);
    tracking::clsHistory().DelOneGrade();
    EXPECT_EQ(boxes().size(), 1u);  // the input box alone
    EXPECT_EQ(store().used_range().bottom, 5);
    EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
    book_->close();
  }
}

TEST_F(HistoryTest, ExportWritesTheStoreOrSaysItIsEmpty) {
  open_school(school(), true);
  tracking::clsHistory().ExportHistory();
  ASSERT_EQ(titles(), V{"历次成绩表是空的"});
  EXPECT_EQ(boxes()[0].text, "历次考试成绩表是空的，无内容可导出。");
  EXPECT_FALSE(fs::exists(folder() / "历次考试成绩表.xlsx"));

  save_as_exam("期中");
  ui_.records.clear();
  tracking::clsHistory().ExportHistory();
  ASSERT_EQ(titles(), V{"导出成功"});
  EXPECT_EQ(boxes()[0].text,
            "成功地将历次考试成绩导出到了【" + folder().string() + "/】文件夹中。");
  host::Sheet& out = host_.open((folder() / "历次考试成绩表.xlsx").string()).sheet(1);
  EXPECT_EQ(row_texts(out, 5, 8), (V{"期中", "一班", "钱一", "60", "70", "130", "65", "3"}));
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
}

TEST_F(HistoryTest, AStrayValueFarOutInTheStoreIsNamedWithTheWayToClearIt) {
  open_school(school(), true);
  save_as_exam("期中");
  store().set_value(1048576, 16384, "x");
  const std::int32_t rows = store().used_range().bottom;
  for (auto command : {&tracking::clsHistory::SaveHistory, &tracking::clsHistory::StuHistory}) {
    try {
      (tracking::clsHistory().*command)();
      ADD_FAILURE() << "the stray value was read";
    } catch (const host::HostError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("“historygrade”的单元格 XFD1048576"), std::string::npos) << text;
      EXPECT_NE(text.find("scorvane set 'historygrade!XFD1048576='"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(store().used_range().bottom, rows);
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
}

// --- the student history report ----------------------------------------------------

TEST_F(HistoryTest, TwoStudentsOfOneNameInOneClassAreNamedOnceBeforeAnythingIsWritten) {
  tmpl::DemoSchool s = school();
  s.classes = {make_class("一班", {{"王五", {{60}, {60}}}, {"王五", {{70}, {70}}}}),
               make_class("二班", {{"钱一", {{80}, {80}}}})};
  open_school(s, true);
  save_as_exam("期中");
  // Told when saving, before the store changes.
  ASSERT_FALSE(boxes().empty());
  EXPECT_EQ(boxes()[0].title, "同名学生");
  EXPECT_NE(boxes()[0].text.find("\n  一班：王五（2 人）"), std::string::npos) << boxes()[0].text;
  save_as_exam("期末");
  ui_.records.clear();
  tracking::clsHistory().StuHistory();
  ASSERT_EQ(titles(), V{"同名学生"});
  const std::string& text = boxes()[0].text;
  EXPECT_EQ(text.find("一班：王五"), text.rfind("一班：王五")) << "once for both exams: " << text;
  EXPECT_EQ(text.find("钱一"), std::string::npos) << text;
}

TEST_F(HistoryTest, ReportGroupsEveryStudentsExamsInSavingOrder) {
  tmpl::DemoSchool s = school();
  // 王五 of 二班 and 王五 of 一班 are two students; "一" + "班王五" would read like
  // "一班" + "王五" if class and name were simply joined.
  s.classes = {make_class("一班", {{"王五", {{60}, {60}}}, {"钱一", {{70}, {70}}}}),
               make_class("二班", {{"王五", {{80}, {80}}}}),
               make_class("一", {{"班王五", {{50}, {50}}}})};
  open_school(s, true);
  save_as_exam("期中");
  book_->sheet("一班").set_value(2, 3, 90);  // 王五 of 一班: 90 in the second exam
  save_as_exam("期末");
  save_as_exam("期末");  // stored twice: listed twice
  set_setting(3 + 25, 10, "是");
  ui_.records.clear();
  tracking::clsHistory().StuHistory();

  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(book_->find_sheet("historygrade (2)"), nullptr);
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(store().used_range().bottom, 2 + 3 * 4 + 2);  // the store itself unchanged
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  const fs::path file = folder().parent_path() / "期末" / "学生历次考试成绩单.xlsx";
  ASSERT_EQ(host_.print_requests().size(), 1u);
  EXPECT_EQ(host_.print_requests()[0].first, file.string());

  host::Sheet& r = host_.open(file.string()).sheet(1);
  const V heading{"考试名称", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"};
  // Groups: 二班 王五; 一 班王五; 一班 钱一; 一班 王五 (pinyin: er, yi; yi < yiban;
  // qian before wang).
  struct Group {
    std::string cls, name;
  } groups[] = {{"二班", "王五"}, {"一", "班王五"}, {"一班", "钱一"}, {"一班", "王五"}};
  std::int32_t row = 1;
  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(row_texts(r, row, 8), V(8, ""));
    EXPECT_EQ(row_texts(r, row + 1, 8), heading);
    for (std::int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(r.value(row + 2 + k, 1), host::Value(k == 0 ? "期中" : "期末"));
      EXPECT_EQ(r.value(row + 2 + k, 2), host::Value(g.cls));
      EXPECT_EQ(r.value(row + 2 + k, 3), host::Value(g.name));
    }
    row += 5;
  }
  EXPECT_EQ(r.used_range(), (host::Rect{2, 1, 20, 8}));  // row 1 is the first empty row
  EXPECT_EQ(r.value(19, 4), host::Value(90));            // 一班 王五, second exam
  EXPECT_EQ(r.value(18, 4), host::Value(60));

  // Lines round each heading row and its records, none on the empty rows.
  const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
  EXPECT_EQ(r.border(2, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(r.border(5, 8, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(r.border(6, 1, host::BorderIndex::EdgeLeft).line, host::LineStyle::None);
  EXPECT_EQ(r.format(3, 3).font.name, "宋体");
  EXPECT_EQ(r.format(3, 3).horizontal, host::HAlign::Center);
  const host::PageSetup page = r.page_setup();
  EXPECT_EQ(page.orientation, host::Orientation::Landscape);
  EXPECT_EQ(page.print_title_rows, "");
  EXPECT_EQ(page.paper_size, 9);
}

TEST_F(HistoryTest, ReportOfAnEmptyStoreSaysSoAndWritesNothing) {
  open_school(school(), true);
  set_setting(2 + 25, 10, "是");
  tracking::clsHistory().StuHistory();
  ASSERT_EQ(titles(), V{"无记录"});
  EXPECT_EQ(boxes()[0].text, "历次考试成绩表中没有记录。");
  EXPECT_FALSE(fs::exists(folder() / "学生历次考试成绩单.xlsx"));
  EXPECT_TRUE(host_.print_requests().empty());
  EXPECT_EQ(book_->find_sheet("historygrade (2)"), nullptr);
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
  EXPECT_TRUE(host_.screen_updating());
}

TEST_F(HistoryTest, LeftoverWorkingCopyIsRefused) {
  open_school(school(), true);
  save_as_exam("期中");
  book_->add_sheet().set_name("historygrade (2)");
  EXPECT_THROW(tracking::clsHistory().StuHistory(), host::HostError);
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
  EXPECT_FALSE(fs::exists(folder() / "学生历次考试成绩单.xlsx"));
}

}  // namespace

namespace {

// A report folder that cannot be made: the error reaches the caller and the store is
// hidden again all the same.
TEST_F(HistoryTest, FailedExportLeavesTheStoreVeryHidden) {
  open_school(school(), true);
  save_as_exam("期中");
  { std::ofstream(dir_ / "期中") << "a file where the report folder would go"; }
  EXPECT_THROW(tracking::clsHistory().ExportHistory(), host::HostError);
  EXPECT_EQ(store().visibility(), host::Visibility::VeryHidden);
}

// Pairs are told in the order their first student stands, each with its full count;
// within the store, once for all saves that hold it.
TEST(DuplicateStudents, InTheOrderTheyFirstStand) {
  const host::Grid who{6,
                       2,
                       {"二班", "王五", "一班", "李四", "二班", "王五", "一班", "李四", "一班",
                        "李四", "三班", "王五"}};
  EXPECT_EQ(tracking::duplicate_students(who, 0, 1),
            "\n  二班：王五（2 人）\n  一班：李四（3 人）");
  const host::Grid store{
      5,
      3,
      {"期中", "一班", "李四", "期中", "一班", "李四", host::Value(), host::Value(), host::Value(),
       "期末", "一班", "李四", "期末", "一班", "李四"}};
  EXPECT_EQ(tracking::duplicate_students_in_store(store), "\n  一班：李四（2 人）");
}

}  // namespace
