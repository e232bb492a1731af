#include "tracking/rpt_dynamic_track.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/school_fixture.hpp"
#include "tracking/shown_sheet.hpp"
#include "two_exams.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::make_class;
using testing_support::row_texts;
using V = std::vector<std::string>;

class TrackTest : public testing_support::SchoolTest {
 protected:
  static tmpl::DemoSchool small(std::vector<tmpl::DemoClass> classes, std::string exam = "期中") {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = std::move(exam);
    s.scope_word = "校";
    s.subjects = {"语文", "数学"};
    s.classes = std::move(classes);
    return s;
  }
  // The class sheets of a later exam (same classes and subjects).
  void next_exam(const tmpl::DemoSchool& s) { tmpl::fill_exam(host_, *book_, s); }

  fs::path folder(const std::string& exam) const { return dir_ / exam; }
  fs::path report(const std::string& exam, const std::string& cls,
                  const std::string& unit = "青山中学") const {
    return folder(exam) / (unit + exam + "（" + cls + "）成绩跟踪报表.xlsx");
  }
  std::vector<std::string> files(const std::string& exam) const {
    std::vector<std::string> out;
    if (fs::exists(folder(exam)))
      for (auto& e : fs::directory_iterator(folder(exam))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  host::Sheet& read_back(const fs::path& p) { return host_.open(p.string()).sheet(1); }
  host::Sheet* snapshot() { return book_->find_sheet("lastgrade"); }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& r : boxes()) out.push_back(r.title);
    return out;
  }
};

// --- the snapshot -----------------------------------------------------------------

TEST_F(TrackTest, FirstSaveMakesTheVeryHiddenSnapshotWithoutAsking) {
  // 二班 (er) before 一班 (yi); within a class by total; the blank line goes.
  open_school(
      small({make_class("一班", {{"钱一", {{60}, {70}}}, {"", {{}, {}}}, {"赵二", {{90}, {90}}}}),
             make_class("二班", {{"孙三", {{80}, {80}}}})}),
      true);
  tracking::clsRptDynamicTrack().SaveToLastGrade();

  ASSERT_EQ(titles(), V{"操作成功"});
  EXPECT_EQ(boxes()[0].text, "成功地将现在的成绩写入到“上次考试成绩表”中。");
  EXPECT_EQ(boxes()[0].style, host::mb::kOkOnly);
  host::Sheet* s = snapshot();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(s->value(1, 1), host::Value("期中"));
  EXPECT_EQ(row_texts(*s, 2, 8),
            (V{"序号", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"}));
  EXPECT_EQ(row_texts(*s, 3, 8), (V{"", "二班", "孙三", "80", "80", "160", "80", "2"}));
  EXPECT_EQ(row_texts(*s, 4, 8), (V{"", "一班", "赵二", "90", "90", "180", "90", "1"}));
  EXPECT_EQ(row_texts(*s, 5, 8), (V{"", "一班", "钱一", "60", "70", "130", "65", "3"}));
  EXPECT_EQ(s->used_range(), (host::Rect{1, 1, 5, 8}));
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  // It stays very hidden in the file.
  book_->save();
  host::Workbook& again = host_.open((dir_ / "助手.xlsx").string());
  ASSERT_NE(again.find_sheet("lastgrade"), nullptr);
  EXPECT_EQ(again.sheet("lastgrade").visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(again.sheet("lastgrade").value(4, 3), host::Value("赵二"));
}

TEST_F(TrackTest, OverwriteAsksAndOnlyYesReplaces) {
  struct Case {
    std::optional<host::Answer> answer;  // nullopt: nobody answers
    bool replaced;
  } cases[] = {{host::Answer::Yes, true}, {host::Answer::No, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}})}), true);
    tracking::clsRptDynamicTrack().SaveToLastGrade();
    book_->sheet("一班").set_value(2, 3, 99);
    set_setting(5, 7, "期末");
    ui_.records.clear();
    if (c.answer) ui_.answers.push_back(*c.answer);
    tracking::clsRptDynamicTrack().SaveToLastGrade();

    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes()[0].title, "覆盖提示");
    EXPECT_EQ(boxes()[0].style, host::mb::kYesNo | host::mb::kExclamation);
    EXPECT_EQ(
        boxes()[0].text,
        "你确实要将现在的考试成绩保存到“上次考试的成绩表”中吗？单击【是】将用现在的成绩覆盖上次"
        "的成绩，单击【否】将退出。建议你在下次排考号前执行本功能。");
    EXPECT_EQ(boxes().size(), c.replaced ? 2u : 1u);
    ASSERT_NE(snapshot(), nullptr);
    EXPECT_EQ(snapshot()->value(1, 1), host::Value(c.replaced ? "期末" : "期中"));
    EXPECT_EQ(snapshot()->value(3, 4), host::Value(c.replaced ? 99 : 60));
    EXPECT_EQ(snapshot()->visibility(), host::Visibility::VeryHidden);
    EXPECT_TRUE(host_.screen_updating());
    book_->close();
  }
}

TEST_F(TrackTest, OldSnapshotSurvivesASaveThatCannotComplete) {
  auto school = small({make_class("一班", {{"钱一", {{60}, {70}}}}), make_class("二班", {})});
  struct Case {
    const char* what;
    std::function<void(host::Workbook&)> spoil;
    bool throws;
    V titles;  // the boxes shown when it does not throw
  } cases[] = {
      {"leftover working sheet",
       [](host::Workbook& b) { b.add_sheet().set_name("classes"); },
       true,
       {}},
      // The class sheet goes missing: the collection refuses with a message, half-built.
      {"missing class sheet",
       [&](host::Workbook& b) {
         host_.set_display_alerts(false);
         b.sheet("二班").remove();
         host_.set_display_alerts(true);
         set_setting(22, 3, 1);
       },
       false,
       {"覆盖提示", "缺少班级工作表"}},
      // The only name cleared, its scores left: a nameless row is told, then no student.
      {"no student",
       [](host::Workbook& b) { b.sheet("一班").set_value(2, 2, host::Value()); },
       false,
       {"覆盖提示", "学生人数", "没有学生"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_school(school, true);
    tracking::clsRptDynamicTrack().SaveToLastGrade();
    c.spoil(*book_);
    ui_.records.clear();
    ui_.answers.push_back(host::Answer::Yes);
    if (c.throws) {
      EXPECT_THROW(tracking::clsRptDynamicTrack().SaveToLastGrade(), host::HostError);
    } else {
      tracking::clsRptDynamicTrack().SaveToLastGrade();
      EXPECT_EQ(titles(), c.titles);
      EXPECT_TRUE(host_.screen_updating());
    }
    ASSERT_NE(snapshot(), nullptr);
    EXPECT_EQ(snapshot()->value(3, 3), host::Value("钱一"));
    EXPECT_EQ(snapshot()->visibility(), host::Visibility::VeryHidden);
    book_->close();
  }
}

TEST_F(TrackTest, ExportUsesTheStoredExamNameInTheCurrentFolder) {
  open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}})}), true);
  tracking::clsRptDynamicTrack().ExportLastGrade();
  EXPECT_EQ(titles(), V{" 没有上次成绩表"});
  EXPECT_EQ(boxes()[0].text, "您还没有执行过“保存为上次成绩表”命令，无内容可导出。");
  EXPECT_FALSE(fs::exists(folder("期中")));

  tracking::clsRptDynamicTrack().SaveToLastGrade();
  set_setting(5, 7, "期末");
  ui_.records.clear();
  tracking::clsRptDynamicTrack().ExportLastGrade();
  tracking::clsRptDynamicTrack().ExportLastGrade();  // the same file again, no question
  EXPECT_EQ(titles(), (V{" 导出成功", " 导出成功"}));
  EXPECT_EQ(boxes()[0].text,
            "已经成功地将上次考试成绩导出到【" + (dir_ / "期末").string() + "/】文件夹中。");
  EXPECT_EQ(files("期末"), V{"期中成绩表.xlsx"});
  host::Sheet& out = read_back(folder("期末") / "期中成绩表.xlsx");
  EXPECT_EQ(out.value(1, 1), host::Value("期中"));
  EXPECT_EQ(row_texts(out, 3, 8), (V{"", "一班", "钱一", "60", "70", "130", "65", "1"}));
  EXPECT_EQ(snapshot()->visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
}

// --- the tracking report ----------------------------------------------------------

TEST_F(TrackTest, NoSnapshotTellsAndChangesNothing) {
  open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}})}), true);
  const std::int32_t sheets = book_->sheet_count();
  tracking::clsRptDynamicTrack().RptDynamicTrack();
  ASSERT_EQ(titles(), V{"错误"});
  EXPECT_EQ(boxes()[0].text, "没有找到上次的考试成绩，不能进行跟踪对比。");
  EXPECT_EQ(book_->sheet_count(), sheets);
  EXPECT_FALSE(fs::exists(folder("期中")));
}

TEST_F(TrackTest, LeftoverWorkingSheetIsRefusedBeforeAnyReport) {
  for (const char* leftover : {"classes", "oneclass"}) {
    SCOPED_TRACE(leftover);
    open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}})}), true);
    tracking::clsRptDynamicTrack().SaveToLastGrade();
    book_->add_sheet().set_name(leftover);
    EXPECT_THROW(tracking::clsRptDynamicTrack().RptDynamicTrack(), host::HostError);
    EXPECT_FALSE(fs::exists(folder("期中")));
    EXPECT_EQ(snapshot()->visibility(), host::Visibility::VeryHidden);
    book_->close();
  }
}

// Small enough to read: the edge cases of matching, signs and the summary rows.
TEST_F(TrackTest, ClassReportLayoutMatchingAndSummary) {
  open_school(small({make_class("一班", {{"钱一", {{80}, {90}}},  // total 170, rank 2
                                         {"王五", {{70}, {70}}},  // two of one name
                                         {"王五", {{60}, {60}}},
                                         {"赵二", {{100}, {100}}},  // rank 1
                                         {"张三", {{50}, {50}}}}),  // leaves
                     make_class("一", {{"周七", {{40}, {40}}}})}),
              true);
  tracking::clsRptDynamicTrack().SaveToLastGrade();
  // Ranks then: 赵二 1, 钱一 2, 王五(140) 3, 王五(120) 4, 张三 5, 周七 6.
  next_exam(small({make_class("一班", {{"钱一", {{85}, {85}}},  // same total: no change
                                       {"王五", {{90}, {}}},    // 90: the first 王五
                                       {"王五", {{55}, {50}}},  // 105: the second
                                       {"赵二", {{100}, {90}}}}),
                   // "一" + "班张三" reads like "一班" + "张三" when joined: no match.
                   make_class("一", {{"周七", {{50}, {50}}}, {"班张三", {{10}, {10}}}})},
                  "期末"));
  tracking::clsRptDynamicTrack().RptDynamicTrack();

  EXPECT_EQ(files("期末"),
            (V{"青山中学期末学生成绩跟踪对比条.xlsx", "青山中学期末（一班）成绩跟踪报表.xlsx",
               "青山中学期末（一）成绩跟踪报表.xlsx"}));
  // The two 王五 are named before the snapshot and before the report; the report has
  // no closing box.
  EXPECT_EQ(titles(), (V{"同名学生", "操作成功", "同名学生"}));
  EXPECT_NE(boxes()[0].text.find("\n  一班：王五（2 人）\n"), std::string::npos) << boxes()[0].text;
  EXPECT_EQ(boxes()[0].text.find("周七"), std::string::npos) << boxes()[0].text;
  EXPECT_EQ(book_->find_sheet("classes"), nullptr);
  EXPECT_EQ(book_->find_sheet("oneclass"), nullptr);
  EXPECT_EQ(book_->find_sheet("lastgrade (2)"), nullptr);
  EXPECT_EQ(snapshot()->visibility(), host::Visibility::VeryHidden);
  EXPECT_EQ(snapshot()->used_range().bottom, 8);  // only read
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  // Ranks now: 赵二 190 → 1, 钱一 170 → 2, 王五 105 → 3, 周七 100 → 4, 王五 90 → 5, 班张三 6.
  host::Sheet& r = read_back(report("期末", "一班"));
  EXPECT_EQ(r.value(1, 1), host::Value("青山中学期末（一班）成绩跟踪报表"));
  EXPECT_EQ(row_texts(r, 2, 13), (V{"序号", "班级", "姓名", "语文", "升降", "数学", "升降", "总分",
                                    "升降", "平均分", "升降", "校名次", "升降"}));
  EXPECT_EQ(row_texts(r, 3, 13),
            (V{"1", "一班", "赵二", "100", "0", "90", "-10", "190", "-10", "95", "-5", "1", "0"}));
  EXPECT_EQ(row_texts(r, 4, 13),
            (V{"2", "一班", "钱一", "85", "5", "85", "-5", "170", "0", "85", "0", "2", "0"}));
  // The first 王五 now (105) takes the first 王五 then (140); a missing score has no change.
  EXPECT_EQ(row_texts(r, 5, 13), (V{"3", "一班", "王五", "55", "-15", "50", "-20", "105", "-35",
                                    "52.5", "-17.5", "3", "0"}));
  EXPECT_EQ(row_texts(r, 6, 13),
            (V{"4", "一班", "王五", "90", "30", "", "", "90", "-30", "90", "30", "5", "-1"}));
  // Averages of the values, then of the changes; up and down counts, 0 in neither.
  EXPECT_EQ(row_texts(r, 7, 13), (V{"", "", "平均分/上升(人)", "82.5", "2", "75", "0", "138.8", "0",
                                    "80.6", "1", "2.8", "0"}));
  EXPECT_EQ(row_texts(r, 8, 13), (V{"", "", "升降均分/下降(人)", "5", "1", "-11.7", "3", "-18.8",
                                    "3", "1.9", "2", "-0.3", "1"}));
  EXPECT_EQ(r.used_range(), (host::Rect{1, 1, 8, 13}));
  EXPECT_FALSE(r.formula_r1c1(7, 4).has_value());  // frozen into values
  // The second report of the run: its widths fit its table, not the last title.
  EXPECT_LT(r.column_width(1), r.column_width(3) * 3);

  // 班张三 is new; 周七 rises from 6 to 4.
  host::Sheet& one = read_back(report("期末", "一"));
  EXPECT_EQ(row_texts(one, 3, 13),
            (V{"1", "一", "周七", "50", "10", "50", "10", "100", "20", "50", "10", "4", "2"}));
  EXPECT_EQ(row_texts(one, 4, 13),
            (V{"2", "一", "班张三", "10", "", "10", "", "20", "", "10", "", "6", ""}));
  EXPECT_EQ(row_texts(one, 5, 13),
            (V{"", "", "平均分/上升(人)", "30", "1", "30", "1", "60", "1", "30", "1", "5", "1"}));
  EXPECT_EQ(row_texts(one, 6, 13),
            (V{"", "", "升降均分/下降(人)", "10", "0", "10", "0", "20", "0", "10", "0", "2", "0"}));

  // Formats: title, standard body, right-aligned labels, lines on the table only.
  const host::CellFormat title = r.format(1, 1);
  EXPECT_EQ(title.font.name, "华文中宋");
  EXPECT_EQ(title.font.size, 16);
  EXPECT_TRUE(title.font.bold);
  EXPECT_EQ(r.format(1, 13).horizontal, host::HAlign::CenterAcrossSelection);
  EXPECT_EQ(r.format(4, 5).font.name, "宋体");
  EXPECT_EQ(r.format(4, 5).horizontal, host::HAlign::Center);
  EXPECT_EQ(r.format(7, 3).horizontal, host::HAlign::Right);
  EXPECT_FALSE(r.format(7, 3).shrink_to_fit);
  const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
  EXPECT_EQ(r.border(6, 13, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(r.border(2, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(r.border(7, 4, host::BorderIndex::EdgeBottom).line, host::LineStyle::None);
  const host::PageSetup page = r.page_setup();
  EXPECT_EQ(page.orientation, host::Orientation::Landscape);
  EXPECT_EQ(page.print_title_rows, "$1:$2");
  EXPECT_EQ(page.paper_size, 9);

  // The slips: a heading over every student, by class, then by total; a signature column.
  host::Sheet& slips = read_back(folder("期末") / "青山中学期末学生成绩跟踪对比条.xlsx");
  const V heading{"班级", "姓名",   "语文", "升降",   "数学", "升降",    "总分",
                  "升降", "平均分", "升降", "校名次", "升降", "家长签字"};
  EXPECT_EQ(row_texts(slips, 1, 13), heading);
  EXPECT_EQ(row_texts(slips, 2, 13),
            (V{"一", "周七", "50", "10", "50", "10", "100", "20", "50", "10", "4", "2", ""}));
  for (std::int32_t row = 3; row <= 11; row += 2) EXPECT_EQ(row_texts(slips, row, 13), heading);
  EXPECT_EQ(slips.value(4, 2), host::Value("班张三"));
  EXPECT_EQ(slips.value(6, 2), host::Value("赵二"));
  EXPECT_EQ(slips.value(12, 2), host::Value("王五"));
  EXPECT_EQ(slips.used_range(), (host::Rect{1, 1, 12, 13}));
  EXPECT_DOUBLE_EQ(slips.row_height(7), 18.75);
  const host::PageSetup slip_page = slips.page_setup();
  EXPECT_TRUE(slip_page.print_gridlines);
  EXPECT_EQ(slip_page.print_title_rows, "");
  EXPECT_EQ(slip_page.orientation, host::Orientation::Landscape);
}

TEST_F(TrackTest, PrintSwitchPrintsEachClassReportOnceNeverTheSlips) {
  for (const char* value : {"是", "否", ""}) {
    SCOPED_TRACE(value);
    const std::size_t before = host_.print_requests().size();
    open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}}),
                       make_class("二班", {{"孙三", {{80}, {80}}}})}),
                true);
    tracking::clsRptDynamicTrack().SaveToLastGrade();
    set_setting(2 + 25, 7, value);
    set_setting(2 + 25, 2, "是");  // the class grade list's switch is not this report's
    tracking::clsRptDynamicTrack().RptDynamicTrack();
    std::vector<std::string> printed;
    for (std::size_t i = before; i < host_.print_requests().size(); ++i)
      printed.push_back(fs::path(host_.print_requests()[i].first).filename());
    if (std::string(value) == "是") {
      EXPECT_EQ(printed, (V{"青山中学期中（二班）成绩跟踪报表.xlsx",
                            "青山中学期中（一班）成绩跟踪报表.xlsx"}));
    } else {
      EXPECT_TRUE(printed.empty());
    }
    book_->close();
  }
}

// A snapshot whose subjects stand in another order is compared subject by subject.
TEST_F(TrackTest, SubjectsAreComparedByHeadingNotPosition) {
  open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}})}), true);
  tracking::clsRptDynamicTrack().SaveToLastGrade();
  host::Sheet& s = *snapshot();
  s.set_values({2, 4, 3, 5}, host::Grid{2, 2, {"数学", "语文", 70, 60}});
  book_->sheet("一班").set_values({2, 3, 2, 4}, host::Grid{1, 2, {65, 90}});
  tracking::clsRptDynamicTrack().RptDynamicTrack();
  host::Sheet& r = read_back(report("期中", "一班"));
  EXPECT_EQ(row_texts(r, 3, 13),
            (V{"1", "一班", "钱一", "65", "5", "90", "20", "155", "25", "77.5", "12.5", "1", "0"}));
}

// Two exams of the demo school, every figure of every class report against the
// figures worked out from the scores; a student changed class, one joined, one left.
TEST_F(TrackTest, DemoSchoolSecondExamAgainstIndependentFigures) {
  tmpl::DemoOptions o;
  o.classes = 3;
  o.students = 12;
  o.subjects = {"语文", "数学", "英语"};
  const tmpl::DemoSchool first = tmpl::make_demo_school(o);
  const tmpl::NextExam next = tmpl::make_next_exam(first, {});
  ASSERT_FALSE(next.moved_name.empty());
  ASSERT_FALSE(next.new_name.empty());
  ASSERT_FALSE(next.left_name.empty());
  open_school(first, true);
  tracking::clsRptDynamicTrack().SaveToLastGrade();
  next_exam(next.school);
  tracking::clsRptDynamicTrack().RptDynamicTrack();

  const auto then = tracking_test::figures(first);
  const auto now = tracking_test::figures(next.school);
  const std::int32_t u = 3, w = 2 * u + 9;
  std::set<std::string> seen;
  for (const auto& cls : next.school.classes) {
    SCOPED_TRACE(cls.name);
    host::Sheet& r = read_back(report(next.school.exam, cls.name, next.school.unit));
    const auto s = static_cast<std::int32_t>(cls.students.size());
    EXPECT_EQ(r.used_range().bottom, s + 4);
    std::map<tracking_test::Key, std::size_t> taken;
    std::vector<std::vector<std::optional<double>>> rows;
    for (std::int32_t row = 3; row < 3 + s; ++row) {
      const std::string name = r.value(row, 3).as_text();
      const tracking_test::Key key{cls.name, name};
      seen.insert(name);
      ASSERT_EQ(r.value(row, 1), host::Value(row - 2));
      ASSERT_EQ(r.value(row, 2), host::Value(cls.name));
      const std::size_t i = taken[key]++;
      ASSERT_LT(i, now.at(key).size()) << name;
      const auto it = then.find(key);
      const tracking_test::Figures* before =
          it != then.end() && i < it->second.size() ? &it->second[i] : nullptr;
      if (name == next.moved_name && cls.name == next.moved_to) {
        EXPECT_EQ(before, nullptr);
      }
      if (name == next.new_name) {
        EXPECT_EQ(before, nullptr);
      }
      const auto expected = tracking_test::expected_row(now.at(key)[i], before);
      rows.push_back(expected);
      for (std::int32_t c = 4; c <= w; ++c) {
        const host::Value v = r.value(row, c);
        const auto& e = expected[c - 4];
        if (e) {
          ASSERT_TRUE(v.is_number()) << name << " column " << c;
          EXPECT_NEAR(v.number(), *e, 1e-9) << name << " column " << c;
          // A change of one-decimal figures reads with one decimal at most.
          const std::string text = v.as_text();
          const std::size_t dot = text.find('.');
          EXPECT_TRUE(dot == std::string::npos || dot + 2 == text.size()) << text;
        } else {
          EXPECT_FALSE(v.is_number()) << name << " column " << c;
        }
      }
    }
    // The summary rows from the same figures.
    for (std::int32_t c = 4; c <= w; c += 2) {
      double sum = 0, n = 0, change_sum = 0, changes = 0, up = 0, down = 0;
      for (const auto& e : rows) {
        if (e[c - 4]) sum += *e[c - 4], ++n;
        if (const auto& d = e[c - 3]) change_sum += *d, ++changes, up += *d > 0, down += *d < 0;
      }
      EXPECT_NEAR(r.value(s + 3, c).number(), std::round(sum / n * 10) / 10, 1e-9) << c;
      EXPECT_EQ(r.value(s + 3, c + 1), host::Value(up)) << c;
      EXPECT_EQ(r.value(s + 4, c + 1), host::Value(down)) << c;
      if (changes > 0) {
        EXPECT_NEAR(r.value(s + 4, c).number(), std::round(change_sum / changes * 10) / 10, 1e-9)
            << c;
      }
    }
  }
  EXPECT_EQ(seen.count(next.left_name), 0u);
  EXPECT_EQ(seen.count(next.new_name), 1u);
  EXPECT_EQ(seen.count(next.moved_name), 1u);
}

}  // namespace

namespace {

// A student absent from every subject has no average: no change there, and the class
// average of the average column leaves the missing average out.
TEST_F(TrackTest, AbsentStudentHasNoAverageChangeAndDoesNotSpoilTheClassAverage) {
  open_school(small({make_class("一班", {{"钱一", {{60}, {70}}}, {"赵二", {{90}, {90}}}})}), true);
  tracking::clsRptDynamicTrack().SaveToLastGrade();
  book_->sheet("一班").set_values({2, 3, 2, 4}, host::Grid{1, 2, {host::Value(), host::Value()}});
  tracking::clsRptDynamicTrack().RptDynamicTrack();
  host::Sheet& r = read_back(report("期中", "一班"));
  EXPECT_EQ(r.value(4, 3), host::Value("钱一"));
  EXPECT_TRUE(r.value(4, 10).is_error());  // the average of no score
  EXPECT_EQ(row_texts(r, 4, 13), (V{"2", "一班", "钱一", "", "", "", "", "0", "-130",
                                    r.value(4, 10).as_text(), "", "2", "0"}));
  EXPECT_EQ(row_texts(r, 5, 13),
            (V{"", "", "平均分/上升(人)", "90", "0", "90", "0", "90", "0", "90", "0", "1.5", "0"}));
  EXPECT_EQ(row_texts(r, 6, 13),
            (V{"", "", "升降均分/下降(人)", "0", "0", "0", "0", "-65", "1", "0", "0", "0", "0"}));
}

}  // namespace
