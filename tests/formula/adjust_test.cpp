#include <gtest/gtest.h>

#include "fake_book.hpp"

namespace engine::formula {
namespace {

using testing::FakeBook;
using Kind = Edit::Kind;

class Adjust : public ::testing::Test {
 protected:
  void SetUp() override {
    main = book.add_sheet("Sheet1");
    other = book.add_sheet("Data");
    names = book.sheet_names();
  }
  // The formula `text` at `at` on Sheet1 after `edit`, printed at its new cell.
  std::string after(const std::string& text, CellPos at, const Edit& edit, CellPos new_at) {
    auto f = parse_a1(text, at, names);
    auto g = adjust(*f, main, at, new_at, edit);
    return to_a1(g ? *g : *f, new_at, names);
  }
  Edit rows(Kind k, std::int32_t at, std::int32_t count, SheetId sheet = 0) {
    return Edit{k, sheet ? sheet : main, at, count, 1, kMaxCols};
  }
  Edit cols(Kind k, std::int32_t at, std::int32_t count) {
    return Edit{k, main, at, count, 1, kMaxRows};
  }
  FakeBook book;
  SheetId main{}, other{};
  SheetNames names;
};

TEST_F(Adjust, RowEditsMoveShrinkAndGrowReferences) {
  struct Case {
    const char* text;
    Edit::Kind kind;
    int at, count;
    const char* expected;
  };
  // The formula lives in Z50 and stays there (it is right of any band used below).
  const Case cases[] = {
      {"=SUM(A1:A10)", Kind::DeleteRows, 3, 2, "=SUM(A1:A8)"},
      {"=SUM(A3:A10)", Kind::DeleteRows, 1, 4, "=SUM(A1:A6)"},
      {"=SUM(A1:A4)", Kind::DeleteRows, 3, 5, "=SUM(A1:A2)"},
      {"=SUM(A3:A4)", Kind::DeleteRows, 2, 5, "=SUM(#REF!)"},
      {"=A5+$A$5+A$6", Kind::DeleteRows, 5, 1, "=#REF!+#REF!+A$5"},
      {"=A5+$A$5", Kind::DeleteRows, 1, 2, "=A3+$A$3"},
      {"=SUM(A1:A10)", Kind::InsertRows, 5, 3, "=SUM(A1:A13)"},
      {"=SUM(A1:A10)", Kind::InsertRows, 10, 1, "=SUM(A1:A11)"},
      {"=SUM(A1:A10)", Kind::InsertRows, 1, 2, "=SUM(A3:A12)"},
      {"=SUM(A1:A10)", Kind::InsertRows, 11, 2, "=SUM(A1:A10)"},
      {"=SUM($B$2:$B$9)", Kind::InsertRows, 3, 1, "=SUM($B$2:$B$10)"},
      {"=SUM(C:C)+SUM(4:6)", Kind::InsertRows, 5, 2, "=SUM(C:C)+SUM(4:8)"},
      {"=SUM(4:6)", Kind::DeleteRows, 4, 3, "=SUM(#REF!)"},
      {"=A1048576", Kind::InsertRows, 3, 1, "=#REF!"},
      {"=Data!A5+A5", Kind::DeleteRows, 1, 1, "=Data!A5+A4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after(c.text, {50, 26}, rows(c.kind, c.at, c.count), {50, 26}), c.expected) << c.text;
  }
}

TEST_F(Adjust, ColumnEditsMirrorRowEdits) {
  EXPECT_EQ(after("=SUM(A1:J1)", {50, 26}, cols(Kind::DeleteCols, 3, 2), {50, 24}), "=SUM(A1:H1)");
  EXPECT_EQ(after("=SUM(B:D)+E1", {50, 26}, cols(Kind::InsertCols, 3, 1), {50, 27}),
            "=SUM(B:E)+F1");
  EXPECT_EQ(after("=SUM(5:5)+$C$1", {50, 26}, cols(Kind::DeleteCols, 3, 1), {50, 25}),
            "=SUM(5:5)+#REF!");
}

TEST_F(Adjust, TheFormulasOwnMoveKeepsItsReferencesOnTheSameCells) {
  // The formula in A10 refers to A5; rows 1-2 deleted: both move up by two.
  auto f = parse_a1("=A5+A20+Data!A5", {10, 1}, names);
  auto g = adjust(*f, main, {10, 1}, {8, 1}, rows(Kind::DeleteRows, 1, 2));
  ASSERT_TRUE(g);
  EXPECT_EQ(to_a1(*g, {8, 1}, names), "=A3+A18+Data!A5");
  // Rows inserted on another sheet: only the qualified reference moves.
  auto h = adjust(*f, main, {10, 1}, {10, 1}, rows(Kind::InsertRows, 1, 1, other));
  ASSERT_TRUE(h);
  EXPECT_EQ(to_a1(*h, {10, 1}, names), "=A5+A20+Data!A6");
}

TEST_F(Adjust, UnaffectedFormulasAreKeptShared) {
  auto f = parse_a1("=SUM(A1:A10)", {50, 26}, names);
  EXPECT_EQ(adjust(*f, main, {50, 26}, {50, 26}, rows(Kind::InsertRows, 20, 5)), nullptr);
  EXPECT_EQ(adjust(*f, main, {50, 26}, {50, 26}, rows(Kind::DeleteRows, 3, 1, other)), nullptr);
}

TEST_F(Adjust, BandEditsShiftOnlyReferencesInsideTheBand) {
  // Cells B5:C9 shifted down by inserting 2 rows at row 5 within columns B..C.
  Edit e{Kind::InsertRows, main, 5, 2, 2, 3};
  EXPECT_EQ(after("=B6+C7+D6+SUM(B5:C6)+SUM(A5:C6)", {50, 26}, e, {50, 26}),
            "=B8+C9+D6+SUM(B7:C8)+SUM(A5:C6)");
}

TEST_F(Adjust, DeletedSheetsBecomeRefErrors) {
  auto f = parse_a1("=Data!A1+A1+SUM(Data!B:B)", {1, 3}, names);
  auto g = adjust(*f, main, {1, 3}, {1, 3}, Edit{Kind::DeleteSheet, other});
  ASSERT_TRUE(g);
  EXPECT_EQ(to_a1(*g, {1, 3}, names), "=#REF!+A1+SUM(#REF!)");
  FakeBook b;
  EXPECT_EQ(evaluate(*g, main, {1, 3}, book), Value::error(ErrorCode::Ref));
}

TEST_F(Adjust, CopiesKeepOffsetsUnlessTheyLeaveTheSheet) {
  auto f = parse_a1("=A1+$B$1", {2, 2}, names);
  auto same = moved(f, {2, 2}, {12, 5});
  EXPECT_EQ(same, f);
  EXPECT_EQ(to_a1(*same, {12, 5}, names), "=D11+$B$1");
  auto off = moved(f, {2, 2}, {1, 1});
  EXPECT_NE(off, f);
  EXPECT_EQ(to_a1(*off, {1, 1}, names), "=#REF!+$B$1");
}

TEST_F(Adjust, RetargetPointsQualifiedReferencesAtTheCopy) {
  SheetId copy = book.add_sheet("Data (2)");
  auto f = parse_a1("=Data!A1+A1+Sheet1!A1", {1, 3}, names);
  auto g = retarget_sheet(*f, other, copy);
  EXPECT_EQ(to_a1(*g, {1, 3}, names), "='Data (2)'!A1+A1+Sheet1!A1");
  EXPECT_EQ(to_a1(*f, {1, 3}, names), "=Data!A1+A1+Sheet1!A1");
  EXPECT_EQ(retarget_sheet(*parse_a1("=A1+Sheet1!A1", {1, 3}, names), other, copy), nullptr);
}

TEST_F(Adjust, PrecedentsAndVolatility) {
  auto f = parse_a1("=SUM(A1:B3)+Data!C:C+D4", {10, 10}, names);
  std::vector<Precedent> seen;
  for_each_precedent(*f, {10, 10}, [&](const Precedent& p) { seen.push_back(p); });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].sheet, kNoSheet);
  EXPECT_EQ(seen[0].rect, (Rect{1, 1, 3, 2}));
  EXPECT_EQ(seen[1].sheet, other);
  EXPECT_EQ(seen[1].rect, (Rect{1, 3, kMaxRows, 3}));
  EXPECT_EQ(seen[2].rect, Rect::cell(4, 4));
  EXPECT_FALSE(is_volatile(*f));
  EXPECT_TRUE(is_volatile(*parse_a1("=RAND()*2", {1, 1}, names)));
  EXPECT_TRUE(is_volatile(*parse_a1("=SUM(INDIRECT(\"A1\"))", {1, 1}, names)));
  EXPECT_TRUE(is_volatile(*parse_a1("=SUM(A1:INDEX(B:B,3))", {1, 1}, names)));
  EXPECT_FALSE(is_volatile(*parse_a1("=INDEX(B:B,3)", {1, 1}, names)));
}

}  // namespace
}  // namespace engine::formula
