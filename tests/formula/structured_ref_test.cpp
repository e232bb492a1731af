// The bracketed parts of table references: what they name, what is refused, and
// renaming with escapes.

#include <gtest/gtest.h>

#include "engine/formula/formula.hpp"
#include "engine/formula/structured_ref.hpp"
#include "engine/value.hpp"

namespace {

using namespace engine::formula;

TEST(StructuredRef, PartsNamed) {
  struct Case {
    const char* text;
    std::uint8_t areas;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"[]", 0, "", ""},
      {"[语文]", 0, "语文", ""},
      {"[#All]", kAreaAll, "", ""},
      {"[#this row]", kAreaThisRow, "", ""},
      {"[@语文]", kAreaThisRow, "语文", ""},
      {"[@[总 分]]", kAreaThisRow, "总 分", ""},
      {"[@]", kAreaThisRow, "", ""},
      {"[[#This Row],[语文]]", kAreaThisRow, "语文", ""},
      {"[[#Headers],[#Data],[语文]:[数学]]", kAreaHeaders | kAreaData, "语文", "数学"},
      {"[ [#Totals] , [数学] ]", kAreaTotals, "数学", ""},
      {"[[语文]:[数学]]", 0, "语文", "数学"},
      {"[a'[1']]", 0, "a[1]", ""},
      {"['#号]", 0, "#号", ""},
      {"[it''s]", 0, "it's", ""},
  };
  for (const Case& c : cases) {
    auto spec = parse_structured(c.text);
    ASSERT_TRUE(spec) << c.text;
    EXPECT_EQ(spec->areas, c.areas) << c.text;
    EXPECT_EQ(spec->first_column, c.first) << c.text;
    EXPECT_EQ(spec->last_column, c.last) << c.text;
  }
  for (const char* bad : {"[#Everything]", "[[语文],[数学]]", "[[#Data]:[语文]]", "[a[b]",
                          "[[语文]", "[@[#Data]]", "[[语文]:[#All]]"})
    EXPECT_FALSE(parse_structured(bad) && structured_end(bad, 0) == std::string_view(bad).size())
        << bad;
}

// Formula text carries them as written; a table is never named like a reference, and a
// reference into another workbook is no table.
TEST(StructuredRef, InFormulaText) {
  const SheetNames names;
  for (const char* text :
       {"=SUM(T[a],[@b])*T[[#Totals], [c]:[d]]", "=COUNTA(表1[#All])", "=T[[#This Row],[a'#1]]"}) {
    EXPECT_EQ(to_a1(*parse_a1(text, {2, 2}, names), {2, 2}, names), text);
    EXPECT_EQ(to_r1c1(*parse_r1c1(text, {2, 2}, names), names), text);
  }
  for (const char* text : {"=R[1]", "=C[a]", "=A1[a]", "=R1C1[a]", "=T[#Bad]", "=T[a"})
    EXPECT_THROW(parse_a1(text, {2, 2}, names), engine::Error) << text;
}

TEST(StructuredRef, ResolvedAgainstTheTable) {
  const TableInfo t{1, {2, 2, 7, 4}, 1, 1, {"姓名", "语文", "数学"}};  // B2:D7, data rows 3..6
  struct Case {
    const char* text;
    engine::CellPos origin;
    engine::Rect rect;
    std::optional<engine::ErrorCode> error;
  };
  const Case cases[] = {
      {"[]", {1, 1}, {3, 2, 6, 4}, std::nullopt},
      {"[数学]", {1, 1}, {3, 4, 6, 4}, std::nullopt},
      {"[#All]", {1, 1}, {2, 2, 7, 4}, std::nullopt},
      {"[[#Headers],[#Data],[语文]:[姓名]]", {1, 1}, {2, 2, 6, 3}, std::nullopt},
      {"[[#Data],[#Totals],[语文]]", {1, 1}, {3, 3, 7, 3}, std::nullopt},
      {"[@语文]", {5, 9}, {5, 3, 5, 3}, std::nullopt},
      {"[@语文]", {7, 9}, {}, engine::ErrorCode::Value},  // the totals row is no data row
      {"[英语]", {1, 1}, {}, engine::ErrorCode::Ref},
      {"[[#Headers],[#Totals]]", {1, 1}, {}, engine::ErrorCode::Ref},
  };
  for (const Case& c : cases) {
    auto cells = resolve_structured(*parse_structured(c.text), t, 1, c.origin);
    EXPECT_EQ(cells.error, c.error) << c.text;
    if (!c.error) {
      EXPECT_EQ(cells.rect, c.rect) << c.text;
    }
  }
  TableInfo no_totals = t;
  no_totals.totals_rows = 0;
  EXPECT_EQ(resolve_structured(*parse_structured("[#Totals]"), no_totals, 1, {1, 1}).error,
            engine::ErrorCode::Ref);
}

TEST(StructuredRef, RenamedAsWritten) {
  const std::vector<std::pair<std::string, std::string>> cols = {{"语文", "国文[甲]"}};
  EXPECT_EQ(renamed_structured("成绩[[#This Row], [语文]]", "成绩", "成绩_2", cols),
            "成绩_2[[#This Row], [国文'[甲']]]");
  EXPECT_EQ(renamed_structured("[@语文]", "成绩", "", cols), "[@国文'[甲']]");
  EXPECT_EQ(renamed_structured("其他[语文]", "成绩", "成绩_2", {}), "其他[语文]");
  EXPECT_EQ(renamed_structured("成绩[[语文]:[数学]]", "成绩", "", cols),
            "成绩[[国文'[甲']]:[数学]]");
}

// What files hold: the table named, "this row" spelled out.
TEST(StructuredRef, FileForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"[@语文]", "成绩[[#This Row],[语文]]"},
      {"[@[总 分]]", "成绩[[#This Row],[总 分]]"},
      {"[@[语文]:[数学]]", "成绩[[#This Row],[语文]:[数学]]"},
      {"[@国文'[甲']]", "成绩[[#This Row],[国文'[甲']]]"},
      {"[@]", "成绩[#This Row]"},
      {"其他[@语文]", "其他[[#This Row],[语文]]"},
      {"[语文]", "成绩[语文]"},
      {"其他[[#This Row],[语文]]", "其他[[#This Row],[语文]]"},
      {"其他[#All]", "其他[#All]"},
  };
  for (const auto& [text, file] : cases)
    EXPECT_EQ(file_form_structured(text, "成绩"), file) << text;
  EXPECT_EQ(file_form_structured("[@语文]", ""), "[@语文]");  // no table to name
}

}  // namespace
