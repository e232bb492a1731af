// Control characters from a file or from input never reach the terminal raw.

#include "app/terminal_text.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "assistant_fixture.hpp"
#include "cli_run.hpp"

namespace {

std::string shown(const std::string& text) {
  std::ostringstream sink;
  app::TerminalTextBuf filter(sink.rdbuf());
  std::ostream out(&filter);
  out << text << std::flush;
  return sink.str();
}

TEST(TerminalText, ControlsAreShownEscapedAndOnlyOurUnderlinePasses) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"高一(1)班\t90\n", "高一(1)班\t90\n"},
      {"\x1b[2J\x1b]0;标题\x07", "\\x1B[2J\\x1B]0;标题\\x07"},
      {"a\rb\x7f\x01", "a\\x0Db\\x7F\\x01"},
      {"\xc2\x9b"
       "31m·",
       "\\u009B31m·"},  // a C1 control; "·" (C2 B7) is text
      {"\x1b[4m分\x1b[0m析", "\x1b[4m分\x1b[0m析"},
      {"\x1b[4", "\\x1B[4"},  // cut short: shown, not held back
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.in), c.out) << c.in;
}

TEST(TerminalText, MessagesAndCellsFromTheWorkbookAreEscaped) {
  testing_support::TempDir dir("terminal_text");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(cli_run::scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  cli_run::Result missing = cli_run::scorvane("set " + f + " \"$(printf '\\033[2J乙班!B2=1')\"");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.out.find("“\\x1B[2J乙班”"), std::string::npos) << missing.out;
  EXPECT_EQ(missing.out.find('\x1b'), std::string::npos);
  ASSERT_EQ(cli_run::scorvane("set " + f + " \"$(printf '甲班!B2=\\033]0;x\\007张三')\"").code, 0);
  EXPECT_EQ(cli_run::scorvane("calc " + f + " 甲班!B2").out, "\\x1B]0;x\\x07张三\n");
}

}  // namespace
