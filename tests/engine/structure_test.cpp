#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::ErrorCode;

// Column A holds 1..10 in rows 1..10; B1 a formula summing them; Sheet2 refers in.
class StructureTest : public EngineTest {
 protected:
  void SetUp() override {
    for (int r = 1; r <= 10; ++r) s1->set_value(r, 1, Value(double(r)));
    s1->set_formula(1, 2, "=SUM(A1:A10)");
    s1->set_formula(5, 3, "=A5*2");
    s1->set_formula(12, 1, "=$A$3+A4");
    s2->set_formula(1, 1, "=Sheet1!A5+SUM(Sheet1!$A$1:$A$10)");
  }
};

TEST_F(StructureTest, InsertingRowsShiftsEveryReferenceIntoTheSheet) {
  s1->insert_rows(4, 2);  // rows 4.. move down by 2
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(A1:A12)");
  EXPECT_EQ(formula_at(*s1, "C7"), "=A7*2");
  EXPECT_EQ(formula_at(*s1, "A14"), "=$A$3+A6");
  EXPECT_EQ(formula_at(*s2, "A1"), "=Sheet1!A7+SUM(Sheet1!$A$1:$A$12)");
  EXPECT_EQ(at(*s1, "B1"), Value(55.0));
  EXPECT_EQ(at(*s2, "A1"), Value(60.0));
  EXPECT_TRUE(at(*s1, "A4").is_empty());
}

TEST_F(StructureTest, DeletingRowsShrinksRangesAndBreaksDeletedTargets) {
  s1->delete_rows(5, 2);  // A5, A6 go
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(A1:A8)");
  EXPECT_EQ(at(*s1, "B1"), Value(55.0 - 5 - 6));
  EXPECT_EQ(formula_at(*s2, "A1"), "=#REF!+SUM(Sheet1!$A$1:$A$8)");
  EXPECT_EQ(at(*s2, "A1"), err(ErrorCode::Ref));
  EXPECT_EQ(formula_at(*s1, "A10"), "=$A$3+A4");
  EXPECT_FALSE(s1->has_formula(5, 3)) << "the formula in C5 was deleted with its row";
}

TEST_F(StructureTest, ColumnEditsShiftReferencesToo) {
  s1->insert_columns(1, 1);
  EXPECT_EQ(formula_at(*s1, "C1"), "=SUM(B1:B10)");
  EXPECT_EQ(formula_at(*s2, "A1"), "=Sheet1!B5+SUM(Sheet1!$B$1:$B$10)");
  s1->delete_columns(2, 1);
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(#REF!)");
  EXPECT_EQ(at(*s1, "B1"), err(ErrorCode::Ref));
}

TEST_F(StructureTest, CellRectangleShiftsMoveOnlyTheirBand) {
  s1->set_input(3, 4, "D3");
  s1->set_input(3, 5, "E3");
  s1->delete_cells({2, 1, 3, 1}, engine::ShiftDirection::Up);  // A2:A3 out, A below moves up
  EXPECT_EQ(at(*s1, "A2"), Value(4.0));
  EXPECT_EQ(at(*s1, "D3"), Value("D3")) << "column D is outside the band";
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(A1:A8)");
  s1->insert_cells({3, 4, 3, 4}, engine::ShiftDirection::Right);
  EXPECT_TRUE(at(*s1, "D3").is_empty());
  EXPECT_EQ(at(*s1, "E3"), Value("D3"));
  EXPECT_EQ(at(*s1, "F3"), Value("E3"));
}

TEST_F(StructureTest, CommentsMergesAndHeightsFollowTheirRows) {
  s1->set_comment(8, 1, {"八", ""});
  s1->merge({7, 4, 8, 4});
  s1->set_row_height(8, 30);
  s1->insert_rows(2, 3);
  EXPECT_EQ(s1->comments().count({11, 1}), 1u);
  ASSERT_EQ(s1->merged_areas().size(), 1u);
  EXPECT_EQ(s1->merged_areas()[0], (engine::Rect{10, 4, 11, 4}));
  EXPECT_EQ(s1->row_height(11), 30);
  s1->delete_rows(10, 1);
  EXPECT_TRUE(s1->merged_areas().empty()) << "a merge reduced to one cell goes";
}

TEST_F(StructureTest, BatchRowDeletionMatchesOneByOne) {
  engine::Application other;
  auto& wb2 = other.add_workbook();
  engine::Sheet& plain = wb2.sheet(0);
  for (int r = 1; r <= 20; ++r) plain.set_value(r, 1, Value(double(r)));
  plain.delete_row_set({18, 3, 4, 10, 4, 20});
  std::vector<double> left;
  for (int r = 1; r <= 15; ++r) left.push_back(plain.value(r, 1).number());
  EXPECT_EQ(left, (std::vector<double>{1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19}));
  EXPECT_TRUE(plain.value(16, 1).is_empty());
  // With formulas present the batch form must keep them right as well.
  s1->delete_row_set({2, 4, 6});
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(A1:A7)");
  EXPECT_EQ(at(*s1, "B1"), Value(55.0 - 2 - 4 - 6));
}

TEST_F(StructureTest, BatchInsertPutsBlankRowsBeforeEachPlace) {
  engine::Application other;
  engine::Sheet& plain = other.add_workbook().sheet(0);
  for (int r = 1; r <= 4; ++r) plain.set_value(r, 1, Value(double(r)));
  plain.insert_rows_before({{2, 1}, {4, 2}});
  std::vector<Value> col = plain.values({1, 1, 7, 1});
  EXPECT_EQ(col, (std::vector<Value>{Value(1.0), Value(), Value(2.0), Value(3.0), Value(), Value(),
                                     Value(4.0)}));
}

// A workbook of three sheets: values 1..30 in Sheet1!A, formulas of every reference
// shape on Sheet1 and formulas naming Sheet1 (or not) on the others.
void fill_cross_sheet_book(engine::Workbook& wb) {
  engine::Sheet& a = wb.sheet(0);
  engine::Sheet& b = wb.sheet(1);
  engine::Sheet& c = wb.sheet(2);
  for (int r = 1; r <= 30; ++r) a.set_value(r, 1, Value(double(r)));
  const char* on_a[] = {"=A3",       "=SUM(A3:A12)", "=SUM($A$5:$A$9)", "=A7+$A7+A$7", "=ROWS(6:8)",
                        "=SUM(B:B)", "=A30",         "=SUM(A1:A30)",    "=Sheet1!A10", "=Sheet2!A1",
                        "=A$12*2",   "=SUM(A11:A13)"};
  int row = 1;
  for (const char* f : on_a) {
    a.set_formula(row, 3, f);
    row += 3;
  }
  const char* on_b[] = {"=Sheet1!A4", "=SUM(Sheet1!A2:A20)",  "=Sheet1!$A$30", "=ROWS(Sheet1!3:5)",
                        "=A1+1",      "=Sheet1!A1+Sheet1!A31"};
  row = 2;
  for (const char* f : on_b) b.set_formula(row++, 2, f);
  b.set_value(1, 1, Value(5.0));
  c.set_formula(1, 1, "=Sheet2!A1+1");
  c.set_formula(4, 2, "=Sheet1!A15*2");
  // Rules on the edited sheet and rules elsewhere naming it.
  engine::DataValidation list;
  list.ranges = {{5, 2, 20, 2}};
  list.kind = engine::ValidationKind::List;
  list.formula1 = "$D$1:$D$3";
  a.add_validation(list);
  engine::ConditionalFormat cf;
  cf.ranges = {{3, 1, 25, 1}, {28, 1, 30, 1}};
  engine::ConditionalRule rule;
  rule.kind = engine::ConditionKind::Expression;
  rule.formulas = {"$A3>Sheet2!$A$1"};
  cf.rules = {rule};
  a.conditional_formats.push_back(cf);
  list.ranges = {{1, 5, 3, 5}};
  list.formula1 = "Sheet1!$A$2:$A$9";
  b.add_validation(list);
}

std::vector<std::string> book_picture(engine::Workbook& wb) {
  std::vector<std::string> out;
  for (engine::Sheet* s : wb.sheets())
    for (int r = 1; r <= 45; ++r)
      for (int col = 1; col <= 3; ++col) {
        std::string cell = s->name() + "!" + std::to_string(r) + "," + std::to_string(col) + " ";
        if (auto f = s->formula_a1(r, col)) out.push_back(cell + *f);
        engine::Value v = s->value(r, col);
        if (v.is_number()) out.push_back(cell + std::to_string(v.number()));
        if (v.is_error()) out.push_back(cell + std::string(engine::error_text(v.error_code())));
      }
  for (engine::Sheet* s : wb.sheets()) {
    for (const auto& v : s->validations)
      for (const engine::Rect& r : v.ranges)
        out.push_back(s->name() + " validation " + engine::a1_name(r) + " " + v.formula1);
    for (const auto& c : s->conditional_formats)
      for (const engine::Rect& r : c.ranges)
        out.push_back(s->name() + " format " + engine::a1_name(r) + " " + c.rules[0].formulas[0]);
  }
  return out;
}

TEST(RowBatch, EqualsTheSameEditsOneByOneAcrossSheets) {
  struct Case {
    bool insert;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;  // insert: (at, count)
    std::vector<std::int32_t> rows;                             // delete
  };
  const Case cases[] = {
      {false, {}, {2, 3, 4}},         {false, {}, {1}},
      {false, {}, {5, 7, 9, 11}},     {false, {}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {false, {}, {29, 30, 31}},      {false, {}, {10, 20, 30, 6}},
      {true, {{1, 1}}, {}},           {true, {{4, 2}, {4, 1}, {12, 3}}, {}},
      {true, {{30, 1}, {31, 2}}, {}}, {true, {{6, 1}, {7, 1}, {8, 1}, {13, 4}}, {}},
  };
  for (const Case& k : cases) {
    engine::Application batch_app, single_app;
    batch_app.sheets_in_new_workbook = single_app.sheets_in_new_workbook = 3;
    engine::Workbook& batch = batch_app.add_workbook();
    engine::Workbook& single = single_app.add_workbook();
    fill_cross_sheet_book(batch);
    fill_cross_sheet_book(single);
    std::string label = k.insert ? "insert" : "delete";
    if (k.insert) {
      batch.sheet(0).insert_rows_before(k.places);
      auto places = k.places;
      std::sort(places.rbegin(), places.rend());
      for (auto [at, count] : places) single.sheet(0).insert_rows(at, count);
      for (auto [at, count] : k.places)
        label.append(1, ' ')
            .append(std::to_string(at))
            .append(1, 'x')
            .append(std::to_string(count));
    } else {
      batch.sheet(0).delete_row_set(k.rows);
      auto rows = k.rows;
      std::sort(rows.rbegin(), rows.rend());
      for (std::int32_t r : rows) single.sheet(0).delete_rows(r, 1);
      for (std::int32_t r : k.rows) label.append(1, ' ').append(std::to_string(r));
    }
    EXPECT_EQ(book_picture(batch), book_picture(single)) << label;
  }
}

TEST_F(EngineTest, FormulasNamingTheEditedSheetAreAdjustedWhereverTheyCameFrom) {
  app.sheets_in_new_workbook = 3;
  engine::Workbook& book = app.add_workbook();
  engine::Sheet& data = book.sheet(0);
  engine::Sheet& other = book.sheet(1);
  for (int r = 1; r <= 10; ++r) data.set_value(r, 1, Value(double(r)));
  other.set_formula(1, 1, "=Sheet3!A1");  // names a third sheet only
  data.insert_rows(1, 1);
  // Written after the sheet was already passed by once, by typing, filling and pasting.
  other.set_formula(2, 1, "=Sheet1!A5");
  other.fill_down({2, 1, 4, 1});
  app.copy(other, {2, 1, 2, 1});
  app.paste(other, {6, 1});
  engine::Sheet& copy = book.copy_sheet(other, nullptr);
  data.delete_rows(2, 1);
  data.insert_rows_before({{1, 2}});
  for (engine::Sheet* s : {&other, &copy}) {
    EXPECT_EQ(formula_at(*s, "A1"), "=Sheet3!A1");
    EXPECT_EQ(formula_at(*s, "A2"), "=Sheet1!A6");
    EXPECT_EQ(formula_at(*s, "A4"), "=Sheet1!A8");
    EXPECT_EQ(formula_at(*s, "A6"), "=Sheet1!A10");
    EXPECT_EQ(at(*s, "A2"), Value(4.0));
  }
  data.delete_row_set({1, 2, 6});
  EXPECT_EQ(formula_at(copy, "A2"), "=#REF!");

  // Rules of another sheet follow when they name the edited sheet, in any case of its
  // name, and are left alone when they do not.
  engine::DataValidation v;
  v.kind = engine::ValidationKind::List;
  v.ranges = {{1, 3, 1, 3}};
  v.formula1 = "sheet1!$A$5:$A$6";
  other.add_validation(v);
  v.ranges = {{2, 3, 2, 3}};
  v.formula1 = "Sheet3!$A$5:$A$6";
  other.add_validation(v);
  data.insert_rows(1, 2);
  data.insert_rows_before({{1, 1}});
  EXPECT_EQ(other.validations.at(0).formula1, "Sheet1!$A$8:$A$9");
  EXPECT_EQ(other.validations.at(1).formula1, "Sheet3!$A$5:$A$6");
}

TEST_F(StructureTest, InsertThatWouldPushDataOffTheSheetIsRefusedWhole) {
  s1->set_input(engine::kMaxRows, 2, "last");
  EXPECT_THROW(s1->insert_rows(1, 1), engine::Error);
  EXPECT_EQ(at(*s1, "A1"), Value(1.0));
  EXPECT_EQ(formula_at(*s1, "B1"), "=SUM(A1:A10)");
}

TEST_F(EngineTest, SheetOperationsKeepFormulasPointingAtTheRightSheet) {
  s1->set_input(1, 1, "5");
  s2->set_formula(1, 1, "=Sheet1!A1*2");
  wb->rename_sheet(*s1, "高一(1)班");
  EXPECT_EQ(formula_at(*s2, "A1"), "='高一(1)班'!A1*2");
  EXPECT_EQ(at(*s2, "A1"), Value(10.0));

  s1->set_formula(2, 1, "=A1+1");
  engine::Sheet& copy = wb->copy_sheet(*s1, s2);
  EXPECT_EQ(copy.name(), "高一(1)班 (2)");
  copy.set_input(1, 1, "100");
  EXPECT_EQ(copy.value(2, 1), Value(101.0)) << "the copy's own references point at the copy";
  EXPECT_EQ(at(*s1, "A2"), Value(6.0));
  EXPECT_EQ(wb->copy_sheet(*s1, s2).name(), "高一(1)班 (3)");

  wb->delete_sheet(*s1);
  EXPECT_EQ(at(*s2, "A1"), err(ErrorCode::Ref));
}

TEST_F(EngineTest, SheetNamesFollowTheRules) {
  const char* bad[] = {
      "",     "a:b",      "a/b",
      "a\\b", "a?b",      "a*b",
      "[x]",  "'quoted'", "这是一个非常非常非常非常非常长的工作表名称超过了三十一个字符的限制"};
  for (const char* name : bad) {
    EXPECT_THROW(wb->rename_sheet(*s1, name), engine::Error) << name;
    EXPECT_EQ(s1->name(), "Sheet1");
  }
  EXPECT_THROW(wb->rename_sheet(*s1, "SHEET2"), engine::Error) << "names are unique ignoring case";
  wb->rename_sheet(*s1, "设置");
  EXPECT_EQ(wb->find_sheet("设置"), s1);
  EXPECT_THROW(wb->add_sheet(nullptr, "sheet2"), engine::Error);
}

TEST_F(EngineTest, TheLastVisibleSheetCannotBeDeleted) {
  s2->visibility = engine::Visibility::VeryHidden;
  EXPECT_THROW(wb->delete_sheet(*s1), engine::Error);
  wb->delete_sheet(*s2);
  EXPECT_EQ(wb->sheet_count(), 1u);
}

TEST_F(EngineTest, NewSheetsGoBeforeTheGivenSheetAndBecomeActive) {
  engine::Sheet& added = wb->add_sheet(s2);
  EXPECT_EQ(wb->index_of(added), 1u);
  EXPECT_EQ(&wb->active_sheet(), &added);
  engine::Sheet& after = wb->add_sheet_after(*s2, "尾");
  EXPECT_EQ(wb->index_of(after), 3u);
}

}  // namespace
}  // namespace engine_test
