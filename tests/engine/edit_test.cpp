#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::PasteKind;

TEST_F(EngineTest, PasteKindsCarryWhatTheirNameSays) {
  type(*s1, "A1", {{"2", "=A1*3"}});
  s1->modify_style({1, 1, 1, 2}, [](engine::Style& s) { s.font.bold = true; });
  s1->set_column_width(2, 20);
  s1->set_comment(1, 1, {"注", ""});

  type(*s2, "A5", {{"左", "", "", "", "", "", "", "右"}});  // the pasted cells land between
  app.copy(*s1, {1, 1, 1, 2});
  app.paste(*s2, {5, 3}, PasteKind::All);
  EXPECT_EQ(at(*s2, "A5"), Value("左"));
  EXPECT_EQ(at(*s2, "H5"), Value("右"));
  EXPECT_EQ(formula_at(*s2, "D5"), "=C5*3") << "relative references keep their offsets";
  EXPECT_EQ(at(*s2, "D5"), Value(6.0));
  EXPECT_TRUE(s2->style(5, 3).font.bold);
  EXPECT_EQ(s2->comments().count({5, 3}), 1u);

  app.paste(*s2, {7, 3}, PasteKind::Values);
  EXPECT_FALSE(s2->has_formula(7, 4));
  EXPECT_EQ(at(*s2, "D7"), Value(6.0));
  EXPECT_FALSE(s2->style(7, 3).font.bold);

  app.paste(*s2, {9, 3}, PasteKind::Formats);
  EXPECT_TRUE(s2->style(9, 4).font.bold);
  EXPECT_TRUE(at(*s2, "D9").is_empty());

  app.paste(*s2, {11, 3}, PasteKind::ColumnWidths);
  EXPECT_EQ(s2->column_width(4), 20);
}

TEST_F(EngineTest, CopyingAllCellsBringsWidthsHeightsAndSheetFormats) {
  type(*s1, "A1", {{"标题"}, {"x"}});
  s1->set_column_width(1, 33);
  s1->set_row_height(1, 25);
  s1->modify_style({1, 1, engine::kMaxRows, engine::kMaxCols},
                   [](engine::Style& s) { s.font.size = 10; });
  engine::Workbook& other = app.add_workbook();
  app.copy(*s1, {1, 1, engine::kMaxRows, engine::kMaxCols});
  app.paste(other.sheet(0), {1, 1});
  engine::Sheet& t = other.sheet(0);
  EXPECT_EQ(t.value(1, 1), Value("标题"));
  EXPECT_EQ(t.column_width(1), 33);
  EXPECT_EQ(t.row_height(1), 25);
  EXPECT_EQ(t.style(50, 50).font.size, 10);
}

// A whole sheet pasted whole into another workbook's sheet, empty or not, leaves it
// cell for cell as the source: values, formulas that compute there, styles; nothing of
// what it held before.
TEST_F(EngineTest, WholeSheetPastedIntoAnotherBookIsTheSameCells) {
  type(*s1, "A1", {{"标题", "", "=A2*3"}, {"2", "是", "=SUM(A2:A3)"}, {"0.5", "#N/A", ""}});
  s1->modify_style({2, 1, 3, 2}, [](engine::Style& s) { s.font.bold = true; });
  s1->modify_style(engine::Rect::cell(5, 4), [](engine::Style& s) { s.font.italic = true; });
  engine::Workbook& other = app.add_workbook();
  other.add_sheet();
  type(other.sheet(1), "A1", {{"旧", "旧", "旧", "旧"}});
  type(other.sheet(1), "B9", {{"=1+1"}});
  app.copy(*s1, {1, 1, engine::kMaxRows, engine::kMaxCols});
  for (engine::Sheet* t : {&other.sheet(0), &other.sheet(1)}) {
    app.paste(*t, {1, 1});
    const engine::Rect all{1, 1, 9, 5};
    EXPECT_EQ(t->values(all), s1->values(all));
    for (std::int32_t row = 1; row <= 9; ++row)
      for (std::int32_t col = 1; col <= 5; ++col) {
        EXPECT_EQ(t->formula_a1(row, col), s1->formula_a1(row, col)) << row << "," << col;
        EXPECT_EQ(t->style_id(row, col), s1->style_id(row, col)) << row << "," << col;
      }
    t->set_value(2, 1, Value(10.0));  // its formulas are its own
    EXPECT_EQ(at(*t, "C1"), Value(30.0));
    EXPECT_EQ(at(*t, "C2"), Value(10.5));
    EXPECT_EQ(at(*s1, "C1"), Value(6.0));
  }
}

TEST_F(EngineTest, PastingValuesOverItselfFreezesFormulas) {
  type(*s1, "A1", {{"4", "=A1+1", "=RAND()"}});
  Value r = at(*s1, "C1");
  app.copy(*s1, {1, 1, engine::kMaxRows, engine::kMaxCols});
  app.paste(*s1, {1, 1}, PasteKind::Values);
  EXPECT_FALSE(s1->has_formula(1, 2));
  EXPECT_EQ(at(*s1, "B1"), Value(5.0));
  EXPECT_EQ(at(*s1, "C1"), r);
}

TEST_F(EngineTest, PastingValuesOverPartOfASheetFreezesOnlyThatPart) {
  // B1:C2 is copied; C2 reads B2 inside it, D1 reads B1 from outside it.
  type(*s1, "A1", {{"3", "=A1*2", "名", "=B1+1"}, {"5", "=A2*2", "=B2+C1"}});
  s1->modify_style({1, 2, 2, 3}, [](engine::Style& s) { s.font.bold = true; });
  EXPECT_TRUE(s1->holds_formula({1, 2, 2, 3}));
  app.copy(*s1, {1, 2, 2, 3});
  app.paste(*s1, {1, 2}, PasteKind::Values);
  for (const char* frozen : {"B1", "B2", "C2"}) EXPECT_EQ(formula_at(*s1, frozen), "<none>");
  EXPECT_FALSE(s1->holds_formula({1, 1, 2, 3}));
  EXPECT_TRUE(s1->holds_formula({1, 4, 2, 4}));
  EXPECT_EQ(at(*s1, "B1"), Value(6.0));
  EXPECT_EQ(at(*s1, "B2"), Value(10.0));
  EXPECT_EQ(at(*s1, "C2"), err(engine::ErrorCode::Value)) << "10 + text, as computed";
  EXPECT_EQ(at(*s1, "C1"), Value("名"));
  EXPECT_TRUE(s1->style(2, 3).font.bold) << "formats stay";
  EXPECT_EQ(formula_at(*s1, "D1"), "=B1+1");
  s1->set_value(1, 1, Value(100.0));
  EXPECT_EQ(at(*s1, "B1"), Value(6.0)) << "no longer follows A1";
  EXPECT_EQ(at(*s1, "D1"), Value(7.0));
}

TEST_F(EngineTest, CutColumnsInsertBeforeAnotherColumn) {
  type(*s1, "A1", {{"a", "b", "c", "d"}});
  s1->set_column_width(4, 15);
  app.cut(*s1, {1, 4, engine::kMaxRows, 4});
  app.insert_cut_columns(*s1, 2);
  EXPECT_EQ(s1->values({1, 1, 1, 4}),
            (std::vector<Value>{Value("a"), Value("d"), Value("b"), Value("c")}));
  EXPECT_EQ(s1->column_width(2), 15);
  EXPECT_FALSE(app.clipboard.has_value());
}

TEST_F(EngineTest, FillDownSharesOneParsedFormula) {
  type(*s1, "A1", {{"1", "2"}, {"3", "4"}, {"5", "6"}});
  s1->set_formula_r1c1(1, 3, "=SUM(RC1:RC2)");
  s1->fill_down({1, 3, 3, 3});
  EXPECT_EQ(s1->values({1, 3, 3, 3}), (std::vector<Value>{Value(3.0), Value(7.0), Value(11.0)}));
  EXPECT_EQ(s1->formula(1, 3), s1->formula(3, 3));
  EXPECT_EQ(formula_at(*s1, "C3"), "=SUM($A3:$B3)");
  s1->fill_right({1, 1, 1, 3});
  EXPECT_EQ(at(*s1, "C1"), Value(1.0));
}

TEST_F(EngineTest, DataSeriesRunsToItsStopValue) {
  s1->set_input(3, 1, "1");
  s1->data_series(engine::Rect::cell(3, 1), {true, 1, 4});
  EXPECT_EQ(s1->values({3, 1, 7, 1}),
            (std::vector<Value>{Value(1.0), Value(2.0), Value(3.0), Value(4.0), Value()}));
  s1->set_input(1, 2, "10");
  s1->data_series({1, 2, 1, 5}, {false, -2.5, std::nullopt});
  EXPECT_EQ(at(*s1, "E1"), Value(2.5));
}

TEST_F(EngineTest, AutoFillCountsUpTextEndingInDigitsKeepingWidth) {
  type(*s1, "A1", {{"0001", "A099", "5", "=ROW()"}});
  s1->set_value(1, 1, Value("0001"));
  s1->auto_fill({1, 1, 1, 4}, {1, 1, 3, 4});
  EXPECT_EQ(s1->values({2, 1, 3, 4}),
            (std::vector<Value>{Value("0002"), Value("A100"), Value(5.0), Value(2.0), Value("0003"),
                                Value("A101"), Value(5.0), Value(3.0)}));
  type(*s2, "A1", {{"2"}, {"4"}});
  s2->auto_fill({1, 1, 2, 1}, {1, 1, 5, 1});
  EXPECT_EQ(s2->value(5, 1), Value(10.0));
}

TEST_F(EngineTest, ReplaceWorksOnValuesAndFormulaTextAndRefusesBreakingFormulas) {
  type(*s1, "A1", {{"5", "6", "7"}});
  s2->set_formula(1, 1, "=SUM(Sheet1!A$1:A$1)");
  s2->set_input(2, 1, "Sheet1!A$");
  int n = s2->replace({1, 1, 2, 1}, "A$", "B$", false, true);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(formula_at(*s2, "A1"), "=SUM(Sheet1!B$1:B$1)");
  EXPECT_EQ(at(*s2, "A1"), Value(6.0));
  EXPECT_EQ(at(*s2, "A2"), Value("Sheet1!B$"));
  EXPECT_EQ(s2->replace({1, 1, 2, 1}, "b$", "C$", false, true), 0) << "match case";
  EXPECT_THROW(s2->replace({1, 1, 2, 1}, "SUM(", "SUM((", false, false), engine::Error);
  EXPECT_EQ(formula_at(*s2, "A1"), "=SUM(Sheet1!B$1:B$1)") << "nothing changed";
  EXPECT_EQ(at(*s2, "A2"), Value("Sheet1!B$"));
}

TEST_F(EngineTest, ProtectionRefusesLockedCellsAndWrongPasswords) {
  s1->modify_style(engine::Rect::cell(2, 2), [](engine::Style& s) { s.locked = false; });
  s1->protect("=pzkr+317", true);
  EXPECT_THROW(s1->set_input(1, 1, "x"), engine::Error);
  // The refusal names the sheet and the first read-only cell of the area.
  try {
    s1->clear_contents({2, 2, 3, 3});
    ADD_FAILURE() << "a locked cell was cleared";
  } catch (const engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("工作表“" + s1->name() + "”受保护，单元格 C2 是只读的"),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(s1->insert_rows(1, 1), engine::Error);
  EXPECT_THROW(
      s1->modify_style(engine::Rect::cell(2, 2), [](engine::Style& s) { s.font.bold = true; }),
      engine::Error);
  s1->set_input(2, 2, "typed");
  EXPECT_EQ(at(*s1, "B2"), Value("typed"));
  EXPECT_THROW(s1->unprotect("wrong"), engine::Error);
  EXPECT_TRUE(s1->protection().on);
  s1->unprotect("=pzkr+317");
  s1->set_input(1, 1, "x");
  EXPECT_EQ(at(*s1, "A1"), Value("x"));
}

TEST(PasswordHash, MatchesTheLegacyAlgorithm) {
  EXPECT_EQ(engine::legacy_password_hash("password"), 0x83AF);
  EXPECT_EQ(engine::legacy_password_hash(""), 0);
  EXPECT_NE(engine::legacy_password_hash("=pzkr+317"), engine::legacy_password_hash("=pzkr+318"));
}

}  // namespace
}  // namespace engine_test
