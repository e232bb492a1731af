#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "better/better_fixture.hpp"
#include "reports/rpt_better.hpp"
#include "reports/rpt_btr_contrast.hpp"

namespace better_test {
namespace {

struct Command {
  const char* name;
  std::function<void()> run;
};
const Command kCommands[] = {
    {"roster", [] { reports::clsRptBetter().RptBetter(); }},
    {"cross analysis", [] { reports::clsRptBtrContrast().RptBtrContrast(); }},
};

// Nobody picked: one clear message naming the exam and the standard, no report, and
// the workbook as it was.
TEST_F(BetterTest, NoTopStudentIsToldAndChangesNothing) {
  struct Case {
    const char* what;
    Standard st;
    const char* says;
  } cases[] = {
      {"kind neither 总分 nor 名次", {"优秀", {150}}, "“优秀”"},
      {"no limit", {"总分", {}}, "没有填写优生标准"},
      {"a first limit of 0 ends the list", {"名次", {0, 5}}, "没有填写优生标准"},
      {"no student reaches any line", {"总分", {999, 900}}, "（999、900）"},
      {"a limit that is no number", {"名次", {"前十"}}, "“前十”不是数字"},
  };
  for (const Command& cmd : kCommands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(cmd.name) + ": " + c.what);
      open_with(raw_students(), c.st);
      const V sheets = sheet_names();
      const std::size_t before = boxes().size();
      cmd.run();
      ASSERT_EQ(boxes().size(), before + 1);
      const app::UiRecord& box = boxes().back();
      EXPECT_EQ(box.title, "没有优秀学生");
      EXPECT_NE(box.text.find("考试“期中”"), std::string::npos) << box.text;
      EXPECT_NE(box.text.find(c.says), std::string::npos) << box.text;
      EXPECT_NE(box.text.find("“" + c.st.kind + "”"), std::string::npos) << box.text;
      EXPECT_NE(box.text.find("未生成报表"), std::string::npos) << box.text;
      EXPECT_TRUE(files().empty());
      EXPECT_EQ(sheet_names(), sheets);
      EXPECT_EQ(book_->active_sheet().name(), "设置");
      EXPECT_TRUE(settings().is_protected());
      EXPECT_TRUE(host_.screen_updating());
      book_->close();
    }
  }
}

// Limits out of order are told before the report is made, with the order they need:
// No (the default) keeps them as typed, Yes puts them in order on the settings sheet.
TEST_F(BetterTest, LimitsOutOfOrderAreToldWithTheOrderTheyNeed) {
  struct Case {
    const char* what;
    Standard st;
    std::optional<host::Answer> answer;  // none: the safe answer
    const char* says;
    std::vector<host::Value> settings_after;  // F9, G9, H9
  } cases[] = {
      {"score lines rising, kept",
       {"总分", {90, 150}},
       {},
       "现在是 90、150。按这个顺序，总分达到第一条线 90 的学生都归入第一档",
       {90, 150, {}}},
      {"score lines rising, put in order",
       {"总分", {90, 150}},
       host::Answer::Yes,
       "改为 150、90 吗",
       {150, 90, {}}},
      {"rank limits falling with a repeat, put in order",
       {"名次", {4, 2, 2}},
       host::Answer::Yes,
       "改为 2、4（重复的只留一个） 吗",
       {2, 4, {}}},
  };
  for (const Command& cmd : kCommands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(cmd.name) + ": " + c.what);
      open_with(raw_students(), c.st);
      if (c.answer) ui_.answers.push_back(*c.answer);
      const std::size_t before = boxes().size();
      cmd.run();
      ASSERT_EQ(boxes().size(), before + 1);
      const app::UiRecord& box = boxes().back();
      EXPECT_EQ(box.title, "优生标准的顺序");
      EXPECT_NE(box.text.find(c.says), std::string::npos) << box.text;
      EXPECT_EQ(box.style & host::mb::kDefaultButton2, host::mb::kDefaultButton2);
      for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(settings().value(9, 6 + i), c.settings_after[static_cast<std::size_t>(i)]) << i;
      EXPECT_FALSE(files().empty());  // the report is made either way
      EXPECT_TRUE(settings().is_protected());
      book_->close();
    }
  }
  // Asked once in a menu item that runs both reports.
  open_with(raw_students(), {"总分", {90, 150}});
  const std::size_t before = boxes().size();
  {
    host::ItemRun item;
    for (const Command& cmd : kCommands) cmd.run();
  }
  EXPECT_EQ(boxes().size(), before + 1);
}

// A run that writes no report renames the earlier run's files with 旧 and says so, so
// that no roster of an earlier run passes for this one's.
TEST_F(BetterTest, EarlierReportsAreRenamedOldWhenNoneIsWritten) {
  const std::vector<std::pair<const char*, V>> reports = {
      {"roster", {"青山中学期中优秀学生名册（按总分）"}},
      {"cross analysis", {"青山中学期中优生横向分析报表", "青山中学期中优生横向对比成绩条"}},
  };
  auto xlsx = [](const V& names, const char* mark) {
    V out;
    for (const std::string& n : names) out.push_back(n + mark + ".xlsx");
    return out;
  };
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const Command& cmd = kCommands[i];
    const V& names = reports[i].second;
    SCOPED_TRACE(cmd.name);
    fs::remove_all(folder());
    open_with(raw_students(), {"总分", {150}});
    cmd.run();
    const V current = xlsx(names, ""), old = xlsx(names, "（旧）");
    ASSERT_EQ(files(), current);
    auto name_in = [&](const std::string& file) {
      host::Sheet& s = read_back(file);
      const std::string name = s.value(3, 3).as_text();  // the first student
      s.workbook().close();
      return name;
    };
    const std::string first_name = name_in(current.front());

    // Nobody reaches the line, then no line at all: each time the files there are go.
    for (const Standard& st : {Standard{"总分", {999}}, Standard{"总分", {}}}) {
      set_standard(st);
      cmd.run();
      const std::string& text = boxes().back().text;
      EXPECT_NE(text.find("未生成报表"), std::string::npos) << text;
      EXPECT_EQ(files(), old);
    }
    const std::string& text = boxes()[boxes().size() - 2].text;
    for (std::size_t k = 0; k < names.size(); ++k)
      EXPECT_NE(text.find("上次生成的“" + current[k] + "”已改名为“" + old[k] + "”"),
                std::string::npos)
          << text;
    EXPECT_EQ(boxes().back().text.find("上次生成的"), std::string::npos) << "nothing left to go";
    EXPECT_EQ(name_in(old.front()), first_name);

    // A run that writes its reports again leaves the old ones be.
    set_standard({"总分", {150}});
    cmd.run();
    V both = current;
    both.insert(both.end(), old.begin(), old.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(files(), both);
    book_->close();
  }
}

TEST_F(BetterTest, LeftoverAllStudentTableIsRefusedWithoutReports) {
  for (const Command& cmd : kCommands) {
    SCOPED_TRACE(cmd.name);
    open_with(raw_students(), {"总分", {150}});
    book_->add_sheet().set_name("classes");
    EXPECT_THROW(cmd.run(), host::HostError);
    EXPECT_TRUE(files().empty());
    book_->close();
  }
}

}  // namespace
}  // namespace better_test
