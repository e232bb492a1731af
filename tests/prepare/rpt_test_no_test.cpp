#include "prepare/rpt_test_no.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "fileio/zip_archive.hpp"
#include "support/school_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::row_texts;
using V = std::vector<std::string>;

struct Examinee {
  host::Value cls, code1, code2;
  std::string name;
};
struct Room {
  host::Value name, code, seats;
};

class TestNoTest : public testing_support::SchoolTest {
 protected:
  TestNoTest() { host_.engine().seed(7); }

  tmpl::DemoSchool school() {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = "期中";
    s.subjects = {"语文", "数学", "英语", "物理", "化学", "生物", "历史"};
    s.classes = {testing_support::make_class("一班", {}), testing_support::make_class("二班", {}),
                 testing_support::make_class("三班", {})};
    return s;
  }

  void open(const std::vector<Examinee>& people, const std::vector<Room>& rooms) {
    open_school(school(), true);
    host::Sheet& list = book_->sheet("考号");
    for (std::size_t i = 0; i < people.size(); ++i) {
      const auto r = static_cast<std::int32_t>(i) + 2;
      list.set_value(r, 1, people[i].cls);
      list.set_value(r, 2, people[i].code1);
      list.set_value(r, 3, people[i].code2);
      list.set_value(r, 5, people[i].name);
    }
    host::Sheet& room_list = book_->sheet("考室");
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      const auto r = static_cast<std::int32_t>(i) + 2;
      room_list.set_value(r, 1, rooms[i].name);
      room_list.set_value(r, 2, rooms[i].code);
      room_list.set_value(r, 3, rooms[i].seats);
    }
    book_->sheet("设置").select();
  }

  // `n` examinees of the classes in turn, named by class and number, code parts 2024
  // (a number) and "01" (a text).
  static std::vector<Examinee> people(const std::vector<std::pair<std::string, int>>& sizes) {
    std::vector<Examinee> out;
    for (const auto& [cls, n] : sizes)
      for (int k = 1; k <= n; ++k)
        out.push_back({cls.empty() ? host::Value() : host::Value(cls), 2024, "01",
                       (cls.empty() ? "无班" : cls) + std::to_string(k)});
    return out;
  }

  fs::path folder() const { return dir_ / "期中"; }
  fs::path file(const std::string& what) const { return folder() / ("青山中学期中" + what); }
  std::vector<std::string> files() const { return testing_support::file_names(folder()); }
  std::vector<std::string> messages() const { return ui_.messages(); }

  // Rows 2..last of columns A to C of the master grade sheet.
  std::vector<V> seated_rows() {
    host::Sheet& g = book_->sheet("成绩表");
    std::vector<V> out;
    for (std::int32_t r = 2; r <= g.used_range().bottom; ++r) out.push_back(row_texts(g, r, 3));
    return out;
  }
};

TEST_F(TestNoTest, SeatsEveryoneRoomByRoomAndWritesTheSheetAndThreeFiles) {
  // 45 examinees, rooms of 30 and 30 seats, with a room without seats, one with an
  // empty seat count and one with a negative count listed among them.
  open(people({{"一班", 15}, {"二班", 15}, {"三班", 15}}), {{"空考室", "09", 0},
                                                            {"第一考室", "01", 30},
                                                            {"无座位数", "08", host::Value()},
                                                            {"负数", "07", -3},
                                                            {"第二考室", 2, 30}});
  prepare::clsRptTestNo().TestNo();

  // Placed right after the examinee list.
  std::int32_t at = 0;
  for (std::int32_t i = 1; i <= book_->sheet_count(); ++i)
    if (book_->sheet(i).name() == "成绩表") at = i;
  ASSERT_GT(at, 1);
  EXPECT_EQ(book_->sheet(at - 1).name(), "考号");
  host::Sheet& g = book_->sheet("成绩表");
  EXPECT_EQ(&book_->active_sheet(), &g);
  EXPECT_EQ(g.active_cell(), (std::pair<std::int32_t, std::int32_t>{2, 4}));
  EXPECT_EQ(row_texts(g, 1, 11), (V{"班级", "考号", "姓名", "语文", "数学", "英语", "物理", "化学",
                                    "生物", "历史", ""}));
  EXPECT_EQ(g.used_range(), (host::Rect{1, 1, 46, 10}));
  // The notes of the list's headings stay with the list.
  for (std::int32_t c : {1, 2, 4}) {
    EXPECT_FALSE(g.comment(1, c).has_value()) << c;
    EXPECT_TRUE(book_->sheet("考号").comment(1, c).has_value()) << c;
  }

  // Everyone once, no neighbours of one class, seat numbers without holes: room 01
  // for seats 1 to 30, room 2 (a number, no format) from seat 31.
  const std::vector<V> rows = seated_rows();
  ASSERT_EQ(rows.size(), 45u);
  std::vector<std::string> names;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    names.push_back(rows[k][2]);
    EXPECT_EQ(rows[k][2].substr(0, rows[k][0].size()), rows[k][0]);
    if (k > 0) {
      EXPECT_NE(rows[k][0], rows[k - 1][0]) << "seat " << k + 1;
    }
    const std::string seat = fmt::format("{:04}", k + 1);
    EXPECT_EQ(rows[k][1], (k < 30 ? "20240101" : "2024012") + seat) << k;
    EXPECT_TRUE(g.value(static_cast<std::int32_t>(k) + 2, 2).is_text());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_GT(g.column_width(2), g.column_width(1));  // auto-fitted to the exam numbers

  EXPECT_EQ(files(), (V{"青山中学期中成绩登记表.xlsx", "青山中学期中考号座签.docx",
                        "青山中学期中考生考号考室对照表.xlsx"}));
  EXPECT_EQ(
      messages(),
      (V{"生成的报表保存在【" + folder().string() + "/】文件夹中。\n座位相邻的同班考生：0 对。",
         "如果你要使用“成绩导入”功能，请现在保存本助手，以保留此处的“成绩表”。"}));
  EXPECT_EQ(boxes()[0].title, "报表保存位置");
  EXPECT_EQ(boxes()[0].style, host::mb::kInformation);
  EXPECT_EQ(boxes()[1].title, "重要提示");
  EXPECT_EQ(boxes()[1].style, host::mb::kExclamation);
  EXPECT_TRUE(host_.screen_updating());

  // The desk labels: one table cell per exam number in seating order, 黑体 22 pt, four
  // columns, margins 1.2 cm (680 twips), spacing 0.49 cm (278 twips), lines except
  // inside vertical.
  const std::string doc =
      fileio::ZipReader::open_file(file("考号座签.docx").string())->read("word/document.xml");
  std::size_t pos = 0;
  for (const V& r : rows) {
    pos = doc.find(">" + r[1] + "<", pos);
    ASSERT_NE(pos, std::string::npos) << r[1];
  }
  for (const char* part : {"<w:cols w:num=\"4\" w:space=\"278\"", "w:top=\"680\"", "w:left=\"680\"",
                           "<w:insideV w:val=\"none\"/>", "<w:insideH w:val=\"single\" w:sz=\"4\"",
                           "<w:left w:val=\"single\" w:sz=\"4\"", "<w:bottom w:val=\"single\""})
    EXPECT_NE(doc.find(part), std::string::npos) << part;
  const std::string styles =
      fileio::ZipReader::open_file(file("考号座签.docx").string())->read("word/styles.xml");
  EXPECT_NE(styles.find("w:eastAsia=\"黑体\""), std::string::npos);
  EXPECT_NE(styles.find("w:ascii=\"Arial\""), std::string::npos);
  EXPECT_NE(styles.find("<w:b/>"), std::string::npos);
  // The largest size (in half points, 22 pt at most) at which the longest number, in
  // Arial's digits of 0.556 em, fits the 4.28 cm column inside its cell margins.
  const std::size_t sz = styles.find("<w:sz w:val=\"");
  ASSERT_NE(sz, std::string::npos);
  const double size = std::stod(styles.substr(sz + 13)) / 2;
  std::size_t longest = 0;
  for (const V& r : rows) longest = std::max(longest, r[1].size());
  const double room = 4.28 / 2.54 * 72 - 10.8;
  EXPECT_LE(size, 22);
  EXPECT_LE(longest * 0.556 * size, room);
  EXPECT_TRUE(size == 22 || longest * 0.556 * (size + 1.5) > room)
      << size;  // no smaller than needed

  // The grade entry form is the master grade sheet.
  host::Sheet& form = host_.open(file("成绩登记表.xlsx").string()).sheet(1);
  EXPECT_EQ(row_texts(form, 1, 10), row_texts(g, 1, 10));
  EXPECT_EQ(row_texts(form, 46, 3), rows.back());
  EXPECT_EQ(form.used_range(), (host::Rect{1, 1, 46, 10}));

  // The cross-reference: code part 1, class, room, exam number, name, with its page set-up.
  host::Sheet& cross = host_.open(file("考生考号考室对照表.xlsx").string()).sheet(1);
  EXPECT_EQ(row_texts(cross, 1, 6), (V{"代码一", "班级", "考室", "考号", "姓名", ""}));
  // The room heading, written by the command, looks like the list's own headings.
  for (std::int32_t c = 2; c <= 5; ++c) {
    EXPECT_EQ(cross.format(1, c).font.name, cross.format(1, 1).font.name) << c;
    EXPECT_EQ(cross.format(1, c).font.bold, cross.format(1, 1).font.bold) << c;
  }
  EXPECT_TRUE(cross.format(1, 1).font.bold);
  EXPECT_EQ(cross.used_range(), (host::Rect{1, 1, 46, 5}));
  EXPECT_EQ(row_texts(cross, 2, 5), (V{"2024", rows[0][0], "第一考室", rows[0][1], rows[0][2]}));
  EXPECT_EQ(row_texts(cross, 31, 5)[2], "第一考室");
  EXPECT_EQ(row_texts(cross, 32, 5),
            (V{"2024", rows[30][0], "第二考室", rows[30][1], rows[30][2]}));
  // Both lists print with their title, heading row, grid and page numbers.
  for (host::Sheet* list : {&cross, &form}) {
    const host::PageSetup page = list->page_setup();
    EXPECT_EQ(page.center_header, "&\"宋体,加粗\"&16&F");
    EXPECT_EQ(page.print_title_rows, "$1:$1");
    EXPECT_TRUE(page.print_gridlines);
    EXPECT_EQ(page.orientation, host::Orientation::Portrait);
    EXPECT_EQ(page.paper_size, 9);
    EXPECT_EQ(page.right_footer, "&8页码：&P/&N");
  }
}

TEST_F(TestNoTest, TheSeedRepeatsTheSeating) {
  auto seating = [&](std::uint64_t seed) {
    host_.engine().seed(seed);
    open(people({{"一班", 10}, {"二班", 10}, {"三班", 10}}), {{"甲", "1", 40}});
    prepare::clsRptTestNo().TestNo();
    std::vector<V> rows = seated_rows();
    book_->close();
    return rows;
  };
  const auto first = seating(11);
  EXPECT_EQ(seating(11), first);
  EXPECT_NE(seating(12), first);
}

TEST_F(TestNoTest, WithoutASeedEveryRunDrawsItsOwnSeating) {
  // Two hosts that are not seeded, as two runs without --seed.
  auto unseeded = [&] {
    app::ScriptedUi ui;
    app::EngineHost other(ui);
    std::vector<double> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(other.random());
    EXPECT_TRUE(other.random_used());
    return std::pair(draws, other.random_seed());
  };
  const auto [first, first_seed] = unseeded();
  const auto [second, second_seed] = unseeded();
  EXPECT_NE(first, second);
  EXPECT_NE(first_seed, second_seed);
  // The seed a run names repeats it.
  app::ScriptedUi ui;
  app::EngineHost again(ui);
  again.engine().seed(first_seed);
  for (double d : first) EXPECT_EQ(again.random(), d);
}

TEST_F(TestNoTest, ARowWithoutANameIsNoExaminee) {
  std::vector<Examinee> list = people({{"一班", 3}, {"二班", 3}});
  list.insert(list.begin() + 2, Examinee{"一班", 2024, "01", ""});  // a blank row
  list.insert(list.begin() + 4, Examinee{});
  open(list, {{"甲", "01", 30}});
  prepare::clsRptTestNo().TestNo();
  const std::vector<V> rows = seated_rows();
  ASSERT_EQ(rows.size(), 6u);
  for (const V& r : rows) EXPECT_FALSE(r[2].empty()) << "a seat without an examinee";
  EXPECT_EQ(rows.back()[1].substr(rows.back()[1].size() - 4), "0006");
  host::Sheet& cross = host_.open(file("考生考号考室对照表.xlsx").string()).sheet(1);
  EXPECT_EQ(cross.used_range().bottom, 7);
}

TEST_F(TestNoTest, EdgeListsSeatEveryoneWithoutGaps) {
  struct Case {
    const char* what;
    std::vector<Examinee> people;
    std::vector<V> expected;  // empty: only checked for completeness
    std::int64_t pairs;
  } cases[] = {
      {"one examinee", {{"一班", "A", host::Value(), "张三"}}, {{"一班", "A010001", "张三"}}, 0},
      {"examinees without a class", people({{"一班", 4}, {"", 3}, {"二班", 2}}), {}, 0},
      {"one class more than half", people({{"一班", 9}, {"二班", 3}}), {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.records.clear();
    // More seats than examinees: only the seats needed are used.
    open(c.people, {{"甲", "01", 30}, {"乙", "02", 30}});
    prepare::clsRptTestNo().TestNo();
    const std::vector<V> rows = seated_rows();
    ASSERT_EQ(rows.size(), c.people.size());
    if (!c.expected.empty()) {
      EXPECT_EQ(rows, c.expected);
    }
    std::int64_t pairs = 0;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      names.push_back(rows[k][2]);
      EXPECT_EQ(rows[k][1].substr(rows[k][1].size() - 4), fmt::format("{:04}", k + 1));
      pairs += k > 0 && rows[k][0] == rows[k - 1][0];
    }
    EXPECT_EQ(pairs, c.pairs);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    ASSERT_FALSE(messages().empty());
    EXPECT_NE(messages()[0].find(fmt::format("座位相邻的同班考生：{} 对", c.pairs)),
              std::string::npos);
    if (c.pairs > 0) {
      EXPECT_NE(messages()[0].find("“一班”的考生超过考生总数的一半"), std::string::npos);
    }
    host::Sheet& cross = host_.open(file("考生考号考室对照表.xlsx").string()).sheet(1);
    EXPECT_EQ(cross.used_range().bottom, static_cast<std::int32_t>(c.people.size()) + 1);
    book_->close();
  }
}

TEST_F(TestNoTest, ExistingMasterSheetIsReplacedOnlyOnYes) {
  open(people({{"一班", 3}, {"二班", 3}}), {{"甲", "01", 10}});
  host::Sheet& old = book_->add_sheet();
  old.set_name("成绩表");
  old.set_value(2, 4, 88);
  book_->sheet("设置").select();

  // No answer is No: nothing changes.
  prepare::clsRptTestNo().TestNo();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text,
            "程序检测到“成绩表”已经存在，重新生成考号前需要删除它。单击【是】将生成新的考号，"
            "单击【否】将退出。");
  EXPECT_EQ(boxes()[0].title, "删除提示");
  EXPECT_EQ(boxes()[0].style, host::mb::kYesNo | host::mb::kExclamation);
  EXPECT_EQ(book_->sheet("成绩表").value(2, 4), host::Value(88));
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(host_.screen_updating());

  // Yes: the old sheet goes without a further question and the new one is built.
  ui_.answers.push_back(host::Answer::Yes);
  prepare::clsRptTestNo().TestNo();
  ASSERT_EQ(boxes().size(), 4u);
  EXPECT_EQ(boxes()[2].title, "报表保存位置");
  EXPECT_EQ(seated_rows().size(), 6u);
  EXPECT_TRUE(book_->sheet("成绩表").value(2, 4).is_empty());
  EXPECT_EQ(files().size(), 3u);
}

TEST_F(TestNoTest, MissingExamineesOrSeatsChangeNothing) {
  struct Case {
    const char* what;
    std::vector<Examinee> people;
    std::vector<Room> rooms;
    std::string text, title;
  } cases[] = {
      {"headings only",
       {},
       {{"甲", "01", 10}},
       "请按要求先输入考生信息，才能生成考号。",
       "没有学生"},
      {"too few seats",
       people({{"一班", 6}, {"二班", 6}}),
       {{"甲", "01", 5}, {"乙", "02", 0}, {"丙", "03", 6}},
       "“考室”表第 2 至 101 行列出的考室共有 11 个座位，少于“考号”表中的 12 "
       "名考生，无法生成考号。请增加考室或座位数后再生成考号。",
       "座位不足"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.records.clear();
    open(c.people, c.rooms);
    // An existing master sheet is neither asked about nor touched.
    book_->add_sheet().set_name("成绩表");
    book_->sheet("成绩表").set_value(2, 4, 88);
    prepare::clsRptTestNo().TestNo();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, c.text);
    EXPECT_EQ(boxes()[0].title, c.title);
    EXPECT_EQ(book_->sheet("成绩表").value(2, 4), host::Value(88));
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(host_.screen_updating());
    book_->close();
  }

  // Rooms below row 101 are never used.
  ui_.records.clear();
  open(people({{"一班", 2}}), {});
  book_->sheet("考室").set_value(102, 1, "楼下");
  book_->sheet("考室").set_value(102, 3, 50);
  prepare::clsRptTestNo().TestNo();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "座位不足");
}

TEST_F(TestNoTest, UnitAndExamNamesNeverLeaveTheReportFolder) {
  open(people({{"一班", 2}, {"二班", 2}}), {{"甲", "01", 10}});
  set_setting(5, 3, "../../外面/");
  set_setting(5, 7, "../期中");
  prepare::clsRptTestNo().TestNo();
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(files(), (V{"外面..期中成绩登记表.xlsx", "外面..期中考号座签.docx",
                        "外面..期中考生考号考室对照表.xlsx"}));
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "外面"));
}

TEST_F(TestNoTest, MissingListSheetIsAHostError) {
  open(people({{"一班", 2}}), {{"甲", "01", 10}});
  host_.set_display_alerts(false);
  book_->sheet("考室").remove();
  EXPECT_THROW(prepare::clsRptTestNo().TestNo(), host::HostError);
  EXPECT_EQ(book_->find_sheet("成绩表"), nullptr);
}

}  // namespace
