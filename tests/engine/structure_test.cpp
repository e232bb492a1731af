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
