#include <gtest/gtest.h>

#include <functional>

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
