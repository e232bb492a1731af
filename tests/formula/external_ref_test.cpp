// References into other workbooks ("[1]Sheet1!A1"): read and printed in the file's
// form, left alone by this workbook's row and column edits, moved by copies.

#include <gtest/gtest.h>

#include "engine/formula/ast.hpp"
#include "fake_book.hpp"

namespace engine::formula {
namespace {

using testing::FakeBook;
using Kind = Edit::Kind;

class ExternalRef : public ::testing::Test {
 protected:
  void SetUp() override {
    main = book.add_sheet("Sheet1");
    names = book.sheet_names();
  }
  FakeBook book;
  SheetId main{};
  SheetNames names;
};

TEST_F(ExternalRef, PrintsBackInTheFilesFormInA1AndR1C1) {
  struct Case {
    const char* a1;  // as a file holds it, at E5; printed back unchanged
    const char* r1c1;
  };
  const Case cases[] = {
      {"=[1]Sheet1!A1", "=[1]Sheet1!R[-4]C[-4]"},
      {"='[2]高一(1)班'!$C$2:$C$50", "='[2]高一(1)班'!R2C3:R50C3"},
      {"=SUM('[1]Sheet 1'!B:B)+A1", "=SUM('[1]Sheet 1'!C[-3])+R[-4]C[-4]"},
      {"='[1]It''s'!$A1", "='[1]It''s'!R[-4]C1"},
      {"=[1]成绩!A$2*2", "=[1]成绩!R2C[-4]*2"},
      {"=[1]!名称+[12]Sheet1!总分", "=[1]!名称+[12]Sheet1!总分"},
      {"='[3]2024'!A1", "='[3]2024'!R[-4]C[-4]"},
  };
  for (const auto& c : cases) {
    auto f = parse_a1(c.a1, {5, 5}, names);
    EXPECT_EQ(to_a1(*f, {5, 5}, names), c.a1);
    EXPECT_EQ(to_r1c1(*f, names), c.r1c1) << c.a1;
    auto again = parse_r1c1(c.r1c1, {5, 5}, names);
    EXPECT_EQ(*again, *f) << c.r1c1;
    // Another workbook's sheet is never one of this workbook's.
    EXPECT_FALSE(names_sheet(*f, main)) << c.a1;
  }
  // Quoting follows the sheet name alone: a plain name is written bare.
  EXPECT_EQ(to_a1(*parse_a1("='[1]Data'!A1", {1, 1}, names), {1, 1}, names), "=[1]Data!A1");
  for (const char* bad : {"=[1]Sheet1", "=[1]Sheet1!", "=[0]Sheet1!A1", "='[1]Sheet1'A1"})
    EXPECT_THROW(parse_a1(bad, {1, 1}, names), Error) << bad;
  // Without '!' it is a table's column named 1, as before.
  EXPECT_EQ(parse_a1("=[1]*2", {1, 1}, names)->nodes.front().kind, NodeKind::TableRef);
}

// This workbook's rows and columns move under the formula; the other workbook's cells
// do not, while the formula's own references move as usual.
TEST_F(ExternalRef, StructuralEditsMoveOnlyThisWorkbooksReferences) {
  struct Case {
    const char* text;  // at C5
    Edit edit;
    CellPos new_at;
    const char* expected;
  };
  const Case cases[] = {
      {"=[1]Sheet1!A5+A5", {Kind::InsertRows, main, 2, 3, 1, kMaxCols}, {8, 3}, "=[1]Sheet1!A5+A8"},
      {"=[1]Sheet1!A5+A5", {Kind::InsertRows, main, 9, 3, 1, kMaxCols}, {5, 3}, "=[1]Sheet1!A5+A5"},
      {"=SUM([1]Sheet1!A1:B9)+B1",
       {Kind::DeleteCols, main, 1, 1, 1, kMaxRows},
       {5, 2},
       "=SUM([1]Sheet1!A1:B9)+A1"},
      {"=[1]Sheet1!A5", {Kind::DeleteRows, main, 5, 1, 1, kMaxCols}, {5, 3}, "=[1]Sheet1!A5"},
      {"=[1]Sheet1!A5", {Kind::DeleteSheet, main, 1, 0, 1, kMaxCols}, {5, 3}, "=[1]Sheet1!A5"},
  };
  for (const auto& c : cases) {
    auto f = parse_a1(c.text, {5, 3}, names);
    auto g = adjust(*f, main, {5, 3}, c.new_at, c.edit);
    EXPECT_EQ(to_a1(g ? *g : *f, c.new_at, names), c.expected) << c.text;
  }
  // Whole rows in one pass, as a sort's or a report's row runs are made.
  auto f = parse_a1("=[1]Sheet1!A5+A5", {5, 3}, names);
  auto g = adjust(*f, main, {5, 3}, {7, 3}, RowBatch(main, true, {{1, 1}, {3, 1}}));
  ASSERT_TRUE(g);
  EXPECT_EQ(to_a1(*g, {7, 3}, names), "=[1]Sheet1!A5+A7");
}

TEST_F(ExternalRef, CopiesMoveRelativePartsSortsDoNot) {
  auto f = parse_a1("=[1]Sheet1!A1+[1]Sheet1!$A$1+B1", {1, 3}, names);
  // Filled one row down: relative parts follow, as for any reference.
  EXPECT_EQ(to_a1(*moved(f, {1, 3}, {2, 3}), {2, 3}, names), "=[1]Sheet1!A2+[1]Sheet1!$A$1+B2");
  EXPECT_EQ(to_a1(*moved(f, {1, 3}, {1, 2}), {1, 2}, names), "=#REF!+[1]Sheet1!$A$1+A1");
  // Sorted to row 4: this workbook's row moved, the other workbook's cells did not.
  EXPECT_EQ(to_a1(*sorted(f, {1, 3}, {4, 3}), {4, 3}, names), "=[1]Sheet1!A1+[1]Sheet1!$A$1+B4");
  auto plain = parse_a1("=B1", {1, 3}, names);
  EXPECT_EQ(sorted(plain, {1, 3}, {4, 3}), plain);  // nothing to pin: still shared
}

}  // namespace
}  // namespace engine::formula
