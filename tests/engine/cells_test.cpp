#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/string_pool.hpp"
#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::ErrorCode;

TEST_F(EngineTest, TypedInputBecomesTheValueAUserWouldGet) {
  struct Case {
    const char* typed;
    Value expected;
  };
  const Case cases[] = {
      {"85", Value(85.0)},
      {"-2.5", Value(-2.5)},
      {"1e3", Value(1000.0)},
      {"'0085", Value("0085")},
      {"高一(1)班", Value("高一(1)班")},
      {"true", Value::boolean(true)},
      {"#N/A", err(ErrorCode::NA)},
      {" ", Value(" ")},
      {"=1+2", Value(3.0)},
      {"", Value()},
  };
  for (const Case& c : cases) {
    s1->set_input(1, 1, c.typed);
    EXPECT_EQ(s1->value(1, 1), c.expected) << c.typed;
  }
}

TEST_F(EngineTest, RectanglesRoundTripAndBadRectanglesAreRefused) {
  engine::Rect r{2, 2, 3, 4};
  std::vector<Value> vals = {Value(1.0), Value("a"), Value(), Value::boolean(false),
                             Value(5.5), Value("末")};
  s1->set_values(r, vals);
  EXPECT_EQ(s1->values(r), vals);
  EXPECT_EQ(s1->used_range(), (engine::Rect{2, 2, 3, 4}));

  for (engine::Rect bad : {engine::Rect{5, 1, 4, 1}, engine::Rect{0, 1, 1, 1},
                           engine::Rect{1, 1, 1048577, 1}, engine::Rect{1, 16385, 1, 16385}}) {
    EXPECT_THROW(s1->values(bad), engine::Error);
    EXPECT_THROW(s1->clear_contents(bad), engine::Error);
    EXPECT_THROW(s1->sort(bad, {{{1}}}), engine::Error);
  }
  EXPECT_THROW(s1->set_values(r, {Value(1.0)}), engine::Error);
  EXPECT_EQ(s1->values(r), vals) << "a refused write changes nothing";
}

TEST_F(EngineTest, NumbersOfARectangleLeaveEverythingElseEmpty) {
  type(*s1, "A1", {{"1.5", "文字", "TRUE"}, {"=A1*2", "=B1&\"x\"", "=1/0"}});
  s1->modify_style(engine::Rect::cell(3, 1), [](engine::Style& s) { s.font.bold = true; });
  const std::vector<std::optional<double>> expected = {1.5, {}, {}, 3.0, {}, {}, {}, {}, {}};
  EXPECT_EQ(s1->numbers({1, 1, 3, 3}), expected);
  EXPECT_EQ(s1->numbers({2, 1, 2, 1}), std::vector<std::optional<double>>{3.0});
  EXPECT_THROW(s1->numbers({0, 1, 1, 1}), engine::Error);
}

TEST_F(EngineTest, UsedRangeIgnoresFormattingButCountsComments) {
  EXPECT_EQ(s1->used_range(), engine::Rect::cell(1, 1));
  s1->modify_style({10, 10, 20, 20}, [](engine::Style& s) { s.font.bold = true; });
  EXPECT_TRUE(s1->is_blank());
  s1->set_input(3, 2, "x");
  s1->set_comment(7, 5, {"备注", "me"});
  EXPECT_EQ(s1->used_range(), (engine::Rect{3, 2, 7, 5}));
  EXPECT_EQ(s1->last_cell(), (engine::CellPos{7, 5}));
  s1->set_input(12, 13, "y");  // formatted cells on both sides of it in its row
  EXPECT_EQ(s1->used_range(), (engine::Rect{3, 2, 12, 13}));
}

TEST_F(EngineTest, DisplayedTextFollowsTheNumberFormat) {
  s1->set_value(1, 1, Value(2.675));
  s1->modify_style(engine::Rect::cell(1, 1), [](engine::Style& s) { s.number_format = "0.00"; });
  EXPECT_EQ(s1->displayed_text(1, 1), "2.68");
  s1->set_value(1, 2, Value(0.1 + 0.2));
  EXPECT_EQ(s1->displayed_text(1, 2), "0.3");
  s1->set_input(1, 3, "=1/0");
  EXPECT_EQ(s1->displayed_text(1, 3), "#DIV/0!");
}

TEST_F(EngineTest, StylesAreInternedNotCopiedPerCell) {
  std::size_t before = engine::style_count();
  s1->modify_style({1, 1, 1000, 20}, [](engine::Style& s) {
    s.font.name = "华文中宋";
    s.font.size = 16;
  });
  EXPECT_LE(engine::style_count(), before + 1);
  EXPECT_EQ(s1->style_id(1, 1), s1->style_id(1000, 20));
  EXPECT_EQ(s1->style(500, 7).font.name, "华文中宋");
}

TEST_F(EngineTest, RectangleFormattingKeepsEachCellsOwnStyleAndContent) {
  // Stored and missing cells mixed in a row, styles alternating, rows past the end.
  type(*s1, "B2", {{"a", "", "b", "", "x"}, {"1", "2", "3"}});
  auto bold = [](engine::Style& s) { s.font.bold = true; };
  s1->modify_style(engine::Rect::cell(2, 2), bold);
  s1->modify_style(engine::Rect::cell(3, 2), bold);
  s1->modify_style(engine::Rect::cell(3, 4), bold);
  s1->modify_style({2, 2, 6, 4}, [](engine::Style& s) { s.font.size = 14; });
  for (auto [row, col, is_bold] : {std::tuple{2, 2, true},
                                   {2, 3, false},
                                   {2, 4, false},
                                   {3, 2, true},
                                   {3, 3, false},
                                   {3, 4, true},
                                   {6, 4, false}}) {
    SCOPED_TRACE(testing::Message() << row << "," << col);
    EXPECT_EQ(s1->style(row, col).font.size, 14);
    EXPECT_EQ(s1->style(row, col).font.bold, is_bold);
  }
  EXPECT_NE(s1->style(2, 6).font.size, 14);
  EXPECT_NE(s1->style(7, 4).font.size, 14);
  EXPECT_EQ(s1->value(2, 2), Value("a"));
  EXPECT_EQ(s1->value(2, 4), Value("b"));
  EXPECT_EQ(s1->value(3, 4), Value(3.0));
  // The row's cells stay in column order: a cell typed between them is found, and so
  // are its neighbours.
  s1->set_input(2, 5, "y");
  EXPECT_EQ(s1->value(2, 5), Value("y"));
  EXPECT_EQ(s1->value(2, 6), Value("x"));
  EXPECT_EQ(s1->style(2, 5).font.size, engine::style_of(engine::kDefaultStyle).font.size);
}

TEST_F(EngineTest, WholeSheetFormattingIsCheapAndReachesNewCells) {
  s1->set_input(5, 5, "old");
  s1->modify_style({1, 1, engine::kMaxRows, engine::kMaxCols}, [](engine::Style& s) {
    s.font.size = 10;
    s.alignment.horizontal = engine::HAlign::Center;
  });
  EXPECT_EQ(s1->style(5, 5).font.size, 10);
  s1->set_input(900000, 16000, "new");
  EXPECT_EQ(s1->style(900000, 16000).alignment.horizontal, engine::HAlign::Center);
}

TEST_F(EngineTest, TableBordersByIndexSetEdgesAndInsideLines) {
  engine::Border thin{engine::LineStyle::Continuous, engine::BorderWeight::Thin, {}};
  engine::Border hair{engine::LineStyle::Continuous, engine::BorderWeight::Hairline, {}};
  engine::Rect r{2, 1, 4, 3};
  for (auto i : {engine::BorderIndex::EdgeLeft, engine::BorderIndex::EdgeTop,
                 engine::BorderIndex::EdgeBottom, engine::BorderIndex::EdgeRight})
    s1->set_border(r, i, thin);
  s1->set_border(r, engine::BorderIndex::InsideVertical, hair);
  s1->set_border(r, engine::BorderIndex::InsideHorizontal, hair);
  const auto& corner = s1->style(2, 1).borders;
  EXPECT_EQ(corner.left, thin);
  EXPECT_EQ(corner.top, thin);
  EXPECT_EQ(corner.right, hair);
  EXPECT_EQ(corner.bottom, hair);
  const auto& middle = s1->style(3, 2).borders;
  EXPECT_EQ(middle.left, hair);
  EXPECT_EQ(middle.top, hair);
  EXPECT_EQ(s1->style(4, 3).borders.bottom, thin);
  EXPECT_EQ(s1->style(4, 3).borders.right, thin);
  EXPECT_EQ(s1->style(5, 3).borders.top.line, engine::LineStyle::None);
}

// Lines already worked out for one style must not leak into another edge or line.
TEST_F(EngineTest, BorderLinesOfTheSameStyleStayApart) {
  engine::Border thin{engine::LineStyle::Continuous, engine::BorderWeight::Thin, {}};
  engine::Border thick{engine::LineStyle::Continuous, engine::BorderWeight::Thick, {}};
  engine::Border red = thin;
  red.color = engine::Color::from_rgb(0xFF0000);
  for (engine::Sheet* s : {s1, s2}) {  // the second sheet repeats what the first worked out
    s->set_border(engine::Rect::cell(1, 1), engine::BorderIndex::EdgeLeft, thin);
    s->set_border(engine::Rect::cell(1, 2), engine::BorderIndex::EdgeLeft, thick);
    s->set_border(engine::Rect::cell(1, 3), engine::BorderIndex::EdgeRight, thin);
    s->set_border(engine::Rect::cell(1, 4), engine::BorderIndex::EdgeLeft, red);
    EXPECT_EQ(s->style(1, 1).borders.left, thin);
    EXPECT_EQ(s->style(1, 2).borders.left, thick);
    EXPECT_EQ(s->style(1, 3).borders.right, thin);
    EXPECT_EQ(s->style(1, 3).borders.left.line, engine::LineStyle::None);
    EXPECT_EQ(s->style(1, 4).borders.left, red);
  }
}

// A number format worked out for one style must not carry another style's font, nor
// the format of an earlier code.
TEST_F(EngineTest, NumberFormatsOfTheSameCodeKeepEachStyle) {
  s1->modify_style(engine::Rect::cell(1, 1), [](engine::Style& s) { s.font.bold = true; });
  s1->modify_style(engine::Rect::cell(1, 2), [](engine::Style& s) { s.font.italic = true; });
  for (engine::Sheet* s : {s1, s2}) {  // the second sheet repeats what the first worked out
    for (const char* code : {"0.0", "0", "0.0"}) {
      s->set_number_format(engine::Rect::cell(1, 1), code);
      s->set_number_format({1, 2, 2, 2}, code);
      EXPECT_EQ(s->style(1, 1).number_format, code);
      EXPECT_EQ(s->style(1, 2).number_format, code);
      EXPECT_EQ(s->style(2, 2).number_format, code);
    }
    EXPECT_EQ(s->style(1, 1).font.bold, s == s1);
    EXPECT_EQ(s->style(1, 2).font.italic, s == s1);
    EXPECT_FALSE(s->style(2, 2).font.italic);
  }
}

// Texts interned again (as slips repeat their headings) keep their ids, however many
// others share their place among the recent ones.
TEST(StringPool, ARepeatedTextKeepsItsId) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back("标题" + std::to_string(i));
  std::vector<engine::TextId> ids;
  for (const std::string& t : texts) ids.push_back(engine::intern_text(t));
  for (int round = 0; round < 2; ++round)
    for (std::size_t i = texts.size(); i-- > 0;) {
      EXPECT_EQ(engine::intern_text(texts[i]), ids[i]) << texts[i];
      EXPECT_EQ(engine::text_of(ids[i]), texts[i]);
    }
}

TEST_F(EngineTest, AutofitMeasuresTextAsItShows) {
  type(*s1, "A1", {{"abcdef", "abcdef", "=\"abc\"&\"def\"", "abc"}});
  s1->modify_style(engine::Rect::cell(1, 2),
                   [](engine::Style& s) { s.number_format = "\"成绩：\"@"; });
  s1->modify_style(engine::Rect::cell(1, 5), [](engine::Style& s) { s.font.bold = true; });
  const double untouched = s1->column_width(5);
  s1->autofit_columns(1, 5);
  EXPECT_GT(s1->column_width(2), s1->column_width(1) + 2) << "the format's own text counts";
  EXPECT_EQ(s1->column_width(3), s1->column_width(1)) << "a formula's text as typed text";
  EXPECT_LT(s1->column_width(4), s1->column_width(1));
  EXPECT_EQ(s1->column_width(5), untouched) << "a column of formats only keeps its width";
}

TEST_F(EngineTest, AutofitCountsWideCharactersTwice) {
  s1->set_input(1, 1, "abcd");
  s1->set_input(1, 2, "高一二班");
  s1->set_input(2, 3, "x");
  s1->autofit_columns(1, 3);
  EXPECT_NEAR(s1->column_width(2), 2 * s1->column_width(1) - 0.75, 0.5);
  EXPECT_LT(s1->column_width(3), s1->column_width(1));
  s1->modify_style(engine::Rect::cell(1, 1), [](engine::Style& s) { s.font.size = 22; });
  s1->autofit_rows(1, 2);
  EXPECT_GT(s1->row_height(1), s1->row_height(2));
}

// The same number in another format of the same column is measured as it shows there.
TEST_F(EngineTest, AutofitMeasuresEachFormatOfANumber) {
  for (std::int32_t r = 1; r <= 4; ++r) {
    s1->set_value(r, 1, Value(7));
    s1->set_value(r, 2, Value(7));
  }
  s1->autofit_columns(1, 2);
  const double plain = s1->column_width(1);
  s1->modify_style(engine::Rect::cell(3, 2), [](engine::Style& s) { s.number_format = "0.0000"; });
  s1->autofit_columns(1, 2);
  EXPECT_EQ(s1->column_width(1), plain);
  EXPECT_GT(s1->column_width(2), plain + 2);
}

TEST_F(EngineTest, MergeKeepsTopLeftValueOnly) {
  type(*s1, "A1", {{"标题", "x"}, {"y", "z"}});
  s1->merge({1, 1, 2, 2});
  EXPECT_EQ(at(*s1, "A1"), Value("标题"));
  EXPECT_TRUE(at(*s1, "B2").is_empty());
  ASSERT_EQ(s1->merged_areas().size(), 1u);
  s1->unmerge(engine::Rect::cell(2, 2));
  EXPECT_TRUE(s1->merged_areas().empty());
}

}  // namespace
}  // namespace engine_test
