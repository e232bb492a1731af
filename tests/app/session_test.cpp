#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/workbook_session.hpp"
#include "assistant_fixture.hpp"
#include "engine/workbook.hpp"

using testing_support::TempDir;

namespace {

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An assistant workbook file, and a session on it whose file held content the
// engine does not keep.
std::string assistant_file(const TempDir& dir) {
  std::string f = dir.str() + "/助手.xlsx";
  testing_support::Assistant a(testing_support::options({"甲班"}, {"语文"}));
  a.book.save_as(f);
  return f;
}

}  // namespace

TEST(WorkbookSession, SaveThatWouldDropContentAsksFirstAndOnlyYesWrites) {
  TempDir dir("session_unkept");
  const std::string f = assistant_file(dir);
  const std::string before = bytes(f);
  struct Case {
    std::vector<host::Answer> answers;
    bool saves;
  } cases[] = {{{}, false}, {{host::Answer::No}, false}, {{host::Answer::Yes}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saves);
    app::ScriptedUi ui;
    for (auto a : c.answers) ui.answers.push_back(a);
    std::ostringstream err;
    app::WorkbookSession session(ui, {}, f, err);
    session.host().engine_workbook(session.book()).unkept_features = {"超链接", "自动筛选"};
    session.book().sheet("甲班").set_value(2, 2, "张三");
    if (c.saves) {
      session.save();
      EXPECT_NE(bytes(f), before);
    } else {
      EXPECT_THROW(session.save(), app::SaveDeclined);
      EXPECT_EQ(bytes(f), before);
    }
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].style & 0xF, host::mb::kYesNo);
    EXPECT_NE(ui.records[0].text.find("超链接"), std::string::npos) << ui.records[0].text;
    EXPECT_NE(ui.records[0].text.find("自动筛选"), std::string::npos) << ui.records[0].text;
  }
}

TEST(WorkbookSession, SaveWithNothingToLoseDoesNotAsk) {
  TempDir dir("session_kept");
  const std::string f = assistant_file(dir);
  app::ScriptedUi ui;
  std::ostringstream err;
  app::WorkbookSession session(ui, {}, f, err);
  session.book().sheet("甲班").set_value(2, 2, "张三");
  session.save();
  EXPECT_TRUE(ui.records.empty());
  EXPECT_EQ(err.str(), "");
}
