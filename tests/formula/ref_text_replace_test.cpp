// Replacing in formula text on the parsed tree must give exactly what replacing in the
// printed text and parsing it again gives, or leave the formula to that text path.

#include <gtest/gtest.h>

#include "cell_text/replace_text.hpp"
#include "fake_book.hpp"

namespace engine::formula {
namespace {

using Outcome = RefTextReplace::Outcome;

struct Case {
  const char* formula;
  const char* what;
  const char* replacement;
  Outcome expected;  // what the tree path makes of it
  bool match_case = true;
};

TEST(RefTextReplace, AgreesWithReplacingInTheText) {
  testing::FakeBook book;
  const SheetId own = book.add_sheet("综合分析");
  book.add_sheet("设置");
  book.add_sheet("总设置");
  book.add_sheet("设置表");
  book.add_sheet("高一(1)班");
  book.add_sheet("高一(10)班");
  book.add_sheet("C");
  book.add_sheet("总分$");
  book.add_sheet("总分$2");
  const SheetNames names = book.sheet_names();
  (void)own;
  const Case cases[] = {
      // The analysis template's own shapes.
      {"=设置!F2", "设置!F", "设置!G", Outcome::Replaced},
      {"=设置!A7", "设置!F", "设置!G", Outcome::NoMatch},
      {"=COUNTIF('高一(1)班'!C$2:C$1048576,\">=\"&设置!F13)", "设置!F", "设置!G",
       Outcome::Replaced},
      {"=COUNTIF('高一(1)班'!C$2:C$1048576,\">=\"&设置!F13)", "C$", "D$", Outcome::Replaced},
      {"=IF(H5=0,\"\",ROUND(AVERAGE('高一(1)班'!C$2:C$1048576),2))", "C$", "D$", Outcome::Replaced},
      {"=IF(H5=0,\"\",RANK(E5,$E$5:$E$8))", "C$", "D$", Outcome::NoMatch},
      {"=SUM(C5:C8)", "C$", "D$", Outcome::NoMatch},
      // Column letters that end in the searched one, absolute columns, several matches.
      {"=AC$5+$C$5+BC$1", "C$", "D$", Outcome::Replaced},
      {"=设置!FA3+设置!$F$3", "设置!F", "设置!G", Outcome::Replaced},
      {"=设置!F3:F9", "设置!F", "设置!G", Outcome::Replaced},
      // Sheet names that end in the searched one, or only start like it.
      {"=总设置!F3", "设置!F", "设置!G", Outcome::Replaced},
      {"=设置表!F3", "设置!F", "设置!G", Outcome::NoMatch},
      {"='高一(10)班'!C$2+'高一(1)班'!C$2", "班'!C", "班'!D", Outcome::Unknown},
      {"=C!C$2+C!A1", "C$", "D$", Outcome::Replaced},
      {"='总分$'!A1+B$2", "分$", "分$2", Outcome::Replaced},
      {"='总分$'!A1+'总分$2'!B2", "分$", "分$2", Outcome::Unknown},  // no sheet 总分$22
      // Text literals, names and error values that hold the searched text.
      {"=\"设置!F\"&设置!F2", "设置!F", "设置!G", Outcome::Unknown},
      {"=\"C$\"&A1", "C$", "D$", Outcome::Unknown},
      {"=\"总分\"&C$1", "C$", "D$", Outcome::Replaced},
      {"=IFERROR(A1,#REF!)", "REF!", "X!", Outcome::Unknown},
      {"=IFERROR(C$1,#DIV/0!)", "C$", "D$", Outcome::Replaced},
      // A replacement that breaks the reference or makes it something else.
      {"=XFD$1", "XFD$", "XFE$", Outcome::Unknown},
      {"=C$1", "C$", "SUM(C$", Outcome::Unknown},
      {"=A1:C$2", "C$", "D$", Outcome::Replaced},
      {"=A1:B2:C$3", "C$", "D$", Outcome::Unknown},
      // Letter case and texts the tree path never takes.
      {"=c$1+设置!f2", "C$", "D$", Outcome::Replaced, false},
      {"=C$1", "c$", "D$", Outcome::NoMatch},
      {"=SUM(A1)", "SUM", "MAX", Outcome::Unknown},
      {"=A1+B1", "A1", "B2", Outcome::Unknown},
  };
  const CellPos at{5, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " / " + c.what + " -> " + c.replacement);
    const FormulaPtr f = parse_a1(c.formula, at, names);
    RefTextReplace in_refs(c.what, c.replacement, c.match_case, names);
    const auto tree = in_refs.apply(*f, at);
    EXPECT_EQ(tree.outcome, c.expected);
    const auto text =
        cell_text::replace_text(to_a1(*f, at, names), c.what, c.replacement, false, c.match_case);
    if (tree.outcome == Outcome::NoMatch) {
      EXPECT_FALSE(text);
    }
    if (tree.outcome != Outcome::Replaced) continue;
    ASSERT_TRUE(text);
    const FormulaPtr reparsed = parse_a1(*text, at, names);
    EXPECT_EQ(*tree.formula, *reparsed);
    EXPECT_EQ(to_a1(*tree.formula, at, names), to_a1(*reparsed, at, names));
  }
}

// One search over many cells: a reference text met again is parsed once and moved to
// each cell, which must name what parsing it there names.
TEST(RefTextReplace, OneSearchOverManyCellsAgreesCellByCell) {
  testing::FakeBook book;
  book.add_sheet("综合分析");
  book.add_sheet("设置");
  book.add_sheet("高一(1)班");
  const SheetNames names = book.sheet_names();
  const char* formulas[] = {"=设置!F2", "=COUNTIF('高一(1)班'!C$2:C$99,\">=\"&设置!F13)",
                            "=$C5+C$5+C5+$C$5", "=IF(H5=0,\"\",MAX('高一(1)班'!C$2:C$99))"};
  for (auto [what, replacement] : {std::pair{"设置!F", "设置!G"}, std::pair{"C$", "D$"}}) {
    RefTextReplace in_refs(what, replacement, true, names);
    for (const CellPos at : {CellPos{5, 1}, CellPos{6, 10}, CellPos{40, 3}, CellPos{5, 1}})
      for (const char* text : formulas) {
        SCOPED_TRACE(std::string(text) + " at " + std::to_string(at.row) + "," +
                     std::to_string(at.col) + ": " + what);
        const FormulaPtr f = parse_a1(text, at, names);
        const auto tree = in_refs.apply(*f, at);
        const auto replaced =
            cell_text::replace_text(to_a1(*f, at, names), what, replacement, false, true);
        ASSERT_EQ(tree.outcome, replaced ? Outcome::Replaced : Outcome::NoMatch);
        if (replaced) {
          EXPECT_EQ(*tree.formula, *parse_a1(*replaced, at, names));
        }
      }
  }
}

}  // namespace
}  // namespace engine::formula
