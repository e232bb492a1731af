#include "prepare/import_grade.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "support/school_fixture.hpp"

namespace {

using testing_support::make_class;
using testing_support::row_texts;
using V = std::vector<std::string>;
using Row = std::vector<host::Value>;

constexpr const char* kFailText =
    "其原因是“成绩表”不存在，或者是该“班级名称”与“设置”表中的名称不一致！";

class ImportGradeTest : public testing_support::SchoolTest {
 protected:
  // Class sheets holding last exam's students (counts 3, 1 and 2), one of them with a
  // stale row far below the class area.
  void open() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.subjects = {"语文", "数学"};
    s.classes = {
        make_class("一班", {{"旧一", {{1}, {1}}}, {"旧二", {{2}, {2}}}, {"旧三", {{3}, {3}}}}),
        make_class("二班", {{"旧四", {{4}, {4}}}}),
        make_class("三班", {{"旧五", {{5}, {5}}}, {"旧六", {{6}, {6}}}})};
    open_school(s);
    book_->sheet("一班").set_value(120, 2, "很久以前");
    book_->sheet("一班").set_fill({3, 3, 3, 3}, host::Color::from_rgb(255, 255, 0));
  }

  // The master grade sheet: heading row, then the rows given (A to F); column F is
  // beyond the two subjects and is never taken.
  host::Sheet& master(const std::vector<Row>& rows) {
    host::Sheet& m = book_->add_sheet();
    m.set_name("成绩表");
    const Row heading = {"班级", "考号", "姓名", "语文", "数学", "备注"};
    for (std::size_t c = 0; c < heading.size(); ++c)
      m.set_value(1, static_cast<std::int32_t>(c) + 1, heading[c]);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        m.set_value(static_cast<std::int32_t>(r) + 2, static_cast<std::int32_t>(c) + 1, rows[r][c]);
    book_->sheet("设置").select();
    return m;
  }

  static std::vector<Row> keyed() {
    return {{"二班", "001", "张三", 90, 80, "x"},
            {"一班", "002", "李四", "=50+35", "缺考", "y"},
            {"二班", "003", "王五", 70, 60},
            {"一班", "004", "赵六", 88}};
  }

  std::vector<V> students(const std::string& cls) {
    host::Sheet& s = book_->sheet(cls);
    std::vector<V> out;
    for (std::int32_t r = 2; r <= s.last_cell().first; ++r) {
      V row = row_texts(s, r, 14);
      row.erase(row.begin());  // column A repeats the class
      if (row != V(13, "")) out.push_back(row);
    }
    return out;
  }
  static V student(std::string name, std::string a, std::string b) {
    V row(13, "");
    row[0] = std::move(name);
    row[1] = std::move(a);
    row[2] = std::move(b);
    return row;
  }
  std::vector<std::string> counts() {
    return {settings().value(21, 3).as_text(), settings().value(22, 3).as_text(),
            settings().value(23, 3).as_text()};
  }
};

TEST_F(ImportGradeTest, EachClassGetsItsStudentsInOrderAsValues) {
  open();
  host::Sheet& m = master(keyed());
  prepare::clsImportGrade().ImportGrade();

  EXPECT_EQ(students("一班"),
            (std::vector<V>{student("李四", "85", "缺考"), student("赵六", "88", "")}));
  EXPECT_TRUE(book_->sheet("一班").value(2, 3).is_number());
  EXPECT_FALSE(book_->sheet("一班").formula_r1c1(2, 3).has_value());
  EXPECT_EQ(students("二班"),
            (std::vector<V>{student("张三", "90", "80"), student("王五", "70", "60")}));
  // No rows in the master sheet: emptied, nothing pasted.
  EXPECT_TRUE(students("三班").empty());
  // The class column and the formats stay.
  EXPECT_EQ(book_->sheet("一班").value(100, 1), host::Value("一班"));
  EXPECT_EQ(book_->sheet("一班").format(3, 3).fill, host::Color::from_rgb(255, 255, 0));
  // The master sheet is left sorted by class in pinyin order (二, 一), each class in
  // its order.
  EXPECT_EQ(row_texts(m, 2, 3), (V{"二班", "001", "张三"}));
  EXPECT_EQ(row_texts(m, 3, 3), (V{"二班", "003", "王五"}));
  EXPECT_EQ(row_texts(m, 4, 3), (V{"一班", "002", "李四"}));
  EXPECT_EQ(row_texts(m, 5, 3), (V{"一班", "004", "赵六"}));

  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text, "成绩导入成功完成！");
  EXPECT_EQ(boxes()[0].title, "导入成功");
  // The counts differ for every class; without an answer they stay.
  EXPECT_EQ(
      boxes()[1].text,
      "以下班级导入的学生人数与【设置】中的学生人数不一致：\n"
      "一班：设置中 3 人，导入 2 人\n二班：设置中 1 人，导入 2 人\n三班：设置中 2 人，导入 0 人\n"
      "各报表按【设置】中的学生人数取用各班学生。是否把这些班级的学生人数改为导入的人数？");
  EXPECT_EQ(boxes()[1].style, host::mb::kYesNo | host::mb::kQuestion | host::mb::kDefaultButton2);
  EXPECT_EQ(counts(), (V{"3", "1", "2"}));
  EXPECT_TRUE(host_.screen_updating());
}

TEST_F(ImportGradeTest, CountsFollowTheImportOnYes) {
  open();
  std::vector<Row> rows = keyed();
  rows.insert(rows.begin() + 1, Row{});  // a wholly blank row has nothing to import
  master(rows);
  ui_.answers.push_back(host::Answer::Yes);
  prepare::clsImportGrade().ImportGrade();
  EXPECT_EQ(boxes().front().text, "成绩导入成功完成！");
  EXPECT_EQ(counts(), (V{"2", "2", "0"}));
  EXPECT_TRUE(settings().is_protected());

  // Counts that agree are not asked about.
  ui_.records.clear();
  prepare::clsImportGrade().ImportGrade();
  EXPECT_EQ(ui_.messages(), (V{"成绩导入成功完成！"}));
}

TEST_F(ImportGradeTest, ALongClassIsPastedInFullAndClearedInFullNextTime) {
  open();
  std::vector<Row> rows;
  for (int k = 1; k <= 120; ++k) rows.push_back({"一班", "", "学生" + std::to_string(k), k});
  host::Sheet& m = master(rows);
  prepare::clsImportGrade().ImportGrade();
  const std::vector<V> first = students("一班");
  ASSERT_EQ(first.size(), 120u);
  EXPECT_EQ(first.back(), student("学生120", "120", ""));
  // Every student row has its class, down to the last one.
  EXPECT_EQ(book_->sheet("一班").value(121, 1), host::Value("一班"));
  EXPECT_NE(ui_.messages().back().find("一班：设置中 3 人，导入 120 人"), std::string::npos);

  // Fewer students next time: nothing of the long class is left below them.
  m.clear_contents({12, 1, 200, 6});
  prepare::clsImportGrade().ImportGrade();
  EXPECT_EQ(students("一班").size(), 10u);
}

TEST_F(ImportGradeTest, TheTemplatesCountFollowsAClassOfAnyLength) {
  for (const int size : {120, 300}) {
    SCOPED_TRACE(size);
    open();
    // 一班 counts with the template's formula, 二班 with an earlier template's that
    // stops at row 100, 三班 with a typed number.
    set_setting(21, 3, "=COUNTA(一班!B:B)-COUNTA(一班!B1)");
    set_setting(22, 3, "=COUNTA(二班!B2:B100)");
    std::vector<Row> rows;
    for (int k = 1; k <= size; ++k) {
      rows.push_back({"一班", "", "甲" + std::to_string(k), k % 100});
      rows.push_back({"二班", "", "乙" + std::to_string(k), k % 100});
    }
    rows.push_back({"三班", "", "丙", 1});
    master(rows);
    ui_.answers.push_back(host::Answer::Yes);
    prepare::clsImportGrade().ImportGrade();
    EXPECT_EQ(book_->sheet("二班").value(size + 1, 1), host::Value("二班"));
    // Asked for 二班 and 三班 only; Yes keeps 二班's count a formula, now the whole class.
    const std::string asked = ui_.messages().back();
    EXPECT_EQ(asked.find("一班："), std::string::npos) << asked;
    EXPECT_NE(asked.find(fmt::format("二班：设置中 99 人，导入 {} 人", size)), std::string::npos)
        << asked;
    EXPECT_EQ(counts(), (V{std::to_string(size), std::to_string(size), "1"}));
    EXPECT_TRUE(settings().formula_r1c1(22, 3).has_value());
    EXPECT_FALSE(settings().formula_r1c1(23, 3).has_value());
    ui_.records.clear();
    book_->close();
  }
}

TEST_F(ImportGradeTest, RowsWithScoresButNoNameAreToldNotCounted) {
  open();
  set_setting(21, 3, "=COUNTA(一班!B:B)-COUNTA(一班!B1)");
  master(
      {{"一班", "001", "李四", 80, 70}, {"一班", "002", "", 95, 90}, {"一班", "003", "赵六", 60}});
  prepare::clsImportGrade().ImportGrade();
  EXPECT_EQ(settings().value(21, 3), host::Value(2));
  const V shown = ui_.messages();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_NE(shown[1].find("成绩表第 3 行（一班，班级工作表第 3 行）"), std::string::npos)
      << shown[1];
  EXPECT_NE(shown[1].find("填上这些学生的姓名"), std::string::npos) << shown[1];
  for (const std::string& m : shown) EXPECT_EQ(m.find("一班：设置中"), std::string::npos) << m;
}

TEST_F(ImportGradeTest, ABadClassNameChangesNothing) {
  struct Case {
    const char* what;
    std::vector<Row> extra;
    const char* which;  // the line after the fixed text
    bool master = true;
    bool drop_class_sheet = false;
  } cases[] = {
      {"no master grade sheet", {}, "工作簿中没有“成绩表”（请先运行“考号生成”）。", false},
      {"a class not in the class list",
       {{"四班", "", "孙八", 1}},
       "“成绩表”第 6 行的班级“四班”不在“设置”表的班级名单中。"},
      {"a name without a class", {{"", "", "孙八", 1}}, "“成绩表”第 6 行没有填班级。"},
      {"a sheet that is no class sheet",
       {{"考室", "", "孙八", 1}},
       "“成绩表”第 6 行的班级“考室”不在“设置”表的班级名单中。"},
      {"a listed class without its sheet",
       {},
       "“设置”表班级名单中的“三班”没有同名的班级工作表。",
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.records.clear();
    open();
    std::vector<Row> rows = keyed();
    rows.insert(rows.end(), c.extra.begin(), c.extra.end());
    host::Sheet* m = c.master ? &master(rows) : nullptr;
    if (c.drop_class_sheet) {
      host_.set_display_alerts(false);
      book_->sheet("三班").remove();
      host_.set_display_alerts(true);
    }
    prepare::clsImportGrade().ImportGrade();
    EXPECT_EQ(ui_.messages(), (V{std::string(kFailText) + "\n" + c.which}));
    EXPECT_EQ(boxes()[0].title, "无法导入成绩");
    EXPECT_EQ(students("一班").front(), student("旧一", "1", "1"));
    EXPECT_EQ(students("一班").back(), student("很久以前", "", ""));
    EXPECT_EQ(students("二班"), (std::vector<V>{student("旧四", "4", "4")}));
    if (m) {
      EXPECT_EQ(row_texts(*m, 2, 3), (V{"二班", "001", "张三"}));  // not sorted
    }
    EXPECT_TRUE(host_.screen_updating());
    book_->close();
  }
}

TEST_F(ImportGradeTest, ClearingAsksFirstAndEmptiesEveryStudentRow) {
  open();
  prepare::clsImportGrade().ClearGrade();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "清空提示");
  EXPECT_EQ(boxes()[0].style,
            host::mb::kYesNo | host::mb::kExclamation | host::mb::kDefaultButton2);
  EXPECT_EQ(students("一班").size(), 4u);

  ui_.answers.push_back(host::Answer::Yes);
  prepare::clsImportGrade().ClearGrade();
  for (const char* cls : {"一班", "二班", "三班"}) EXPECT_TRUE(students(cls).empty()) << cls;
  EXPECT_EQ(book_->sheet("一班").value(2, 1), host::Value("一班"));
  EXPECT_EQ(book_->sheet("一班").value(1, 2), host::Value("姓名"));
  EXPECT_EQ(book_->sheet("一班").format(3, 3).fill, host::Color::from_rgb(255, 255, 0));
  EXPECT_EQ(boxes().size(), 2u);  // no message after clearing
}

TEST_F(ImportGradeTest, MenuItemsReachTheCommands) {
  app::register_classes();
  open();
  master(keyed());
  app::run_item(host_, "成绩导入");
  EXPECT_EQ(students("二班").size(), 2u);
  ui_.answers.push_back(host::Answer::Yes);
  app::run_item(host_, "清空各班成绩表");
  EXPECT_TRUE(students("二班").empty());
}

}  // namespace
