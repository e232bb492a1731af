#include <fmt/format.h>

#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::SortOrder;
using engine::SortSpec;

std::vector<Value> column(engine::Sheet& s, int col, int first, int last) {
  return s.values({first, col, last, col});
}

TEST_F(EngineTest, MixedTypesSortNumbersTextBooleansErrorsWithBlanksLast) {
  type(*s1, "A1", {{"b"}, {"TRUE"}, {"#N/A"}, {"10"}, {""}, {"A"}, {"2"}, {"FALSE"}});
  s1->set_value(9, 1, Value(""));  // an empty text sorts like a blank
  s1->set_input(10, 2, "x");       // widens the used range below the data
  SortSpec asc{{{1, SortOrder::Ascending}}};
  s1->sort({1, 1, 9, 1}, asc);
  EXPECT_EQ(
      column(*s1, 1, 1, 7),
      (std::vector<Value>{Value(2.0), Value(10.0), Value("A"), Value("b"), Value::boolean(false),
                          Value::boolean(true), err(engine::ErrorCode::NA)}));
  SortSpec desc{{{1, SortOrder::Descending}}};
  s1->sort({1, 1, 9, 1}, desc);
  EXPECT_EQ(column(*s1, 1, 1, 3),
            (std::vector<Value>{err(engine::ErrorCode::NA), Value::boolean(true),
                                Value::boolean(false)}));
  EXPECT_TRUE(s1->value(8, 1).is_empty() || s1->value(8, 1) == Value(""));
  EXPECT_TRUE(s1->value(9, 1).is_empty() || s1->value(9, 1) == Value(""));
  EXPECT_EQ(at(*s1, "B10"), Value("x")) << "cells outside the rectangle stay";
}

TEST_F(EngineTest, SortIsStableWithPinyinNamesAndClassNumbersInOrder) {
  type(*s1, "A1",
       {{"班级", "姓名", "总分"},
        {"高一(10)班", "张三", "500"},
        {"高一(2)班", "李四", "480"},
        {"高一(10)班", "王五", "480"},
        {"高一(2)班", "安然", "480"},
        {"高一(1)班", "赵六", "470"}});
  SortSpec by_total_then_name{{{3, SortOrder::Descending}, {2, SortOrder::Ascending}}, true};
  s1->sort({1, 1, 6, 3}, by_total_then_name);
  EXPECT_EQ(column(*s1, 2, 1, 6),
            (std::vector<Value>{Value("姓名"), Value("张三"), Value("安然"), Value("李四"),
                                Value("王五"), Value("赵六")}));
  SortSpec by_class{{{1, SortOrder::Ascending}}, true};
  s1->sort({1, 1, 6, 3}, by_class);
  EXPECT_EQ(column(*s1, 2, 2, 6), (std::vector<Value>{Value("赵六"), Value("安然"), Value("李四"),
                                                      Value("张三"), Value("王五")}))
      << "classes in numeric order, students keep their order within a class";
}

TEST_F(EngineTest, SortMovesWholeRowsOfTheRectangleWithFormulasAndComments) {
  type(*s1, "A1", {{"3", "c"}, {"1", "a"}, {"2", "b"}});
  for (int r = 1; r <= 3; ++r) s1->set_formula(r, 3, "=A" + std::to_string(r) + "*10");
  s1->set_comment(1, 2, {"third", ""});
  s1->sort({1, 1, 3, 3}, SortSpec{{{1}}});
  EXPECT_EQ(column(*s1, 2, 1, 3), (std::vector<Value>{Value("a"), Value("b"), Value("c")}));
  EXPECT_EQ(column(*s1, 3, 1, 3), (std::vector<Value>{Value(10.0), Value(20.0), Value(30.0)}));
  EXPECT_EQ(formula_at(*s1, "C1"), "=A1*10");
  EXPECT_EQ(s1->comments().count({3, 2}), 1u);
}

// Formulas go with their rows as a copy would take them: relative references keep their
// offsets, absolute ones and other workbooks' cells stay put, and one pushed off the sheet
// becomes #REF!. Rows whose cells all lie in the rectangle trade places whole; a cell
// beside it makes the sort move each row's run of cells instead: both must agree.
TEST_F(EngineTest, SortMovesFormulasAsACopyWouldMoveThem) {
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "a cell beside the rectangle" : "rows wholly inside");
    engine::Workbook& book = app.add_workbook();
    engine::Sheet& s = book.sheet(0);
    const std::string other = book.sheet(1).name();
    const char* keys[] = {"3", "1", "2"};  // rows come back in the order 2, 3, 1
    for (int r = 1; r <= 3; ++r) {
      s.set_input(r, 1, keys[r - 1]);
      s.set_input(r, 2, fmt::format("=A{}*10", r));
      s.set_input(r, 3, "=$A$1");
      s.set_input(r, 4, fmt::format("={}!A{}", other, r));
      s.set_input(r, 5, fmt::format("=[1]Sheet1!A{}", r));
    }
    s.set_input(3, 6, "=A1");  // two rows up; row 3 goes to row 2
    if (beside) s.set_input(2, 7, "旁");
    s.sort({1, 1, 3, 6}, SortSpec{{{1}}});
    const std::vector<std::vector<std::string>> want = {
        {"=A1*10", "=$A$1", fmt::format("={}!A1", other), "=[1]Sheet1!A2", "<none>"},
        {"=A2*10", "=$A$1", fmt::format("={}!A2", other), "=[1]Sheet1!A3", "=#REF!"},
        {"=A3*10", "=$A$1", fmt::format("={}!A3", other), "=[1]Sheet1!A1", "<none>"},
    };
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(s.value(r, 1), Value(static_cast<double>(r)));
      EXPECT_EQ(s.value(r, 2), Value(r * 10.0));
      for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(s.formula_a1(r, c).value_or("<none>"), want[r - 1][c - 2])
            << "row " << r << ", column " << c;
    }
    if (beside) {
      EXPECT_EQ(s.value(2, 7), Value("旁")) << "the cell beside stays";
    }
  }
}

TEST_F(EngineTest, TextsOfOneKeyTieAndCellsBesideTheRectangleStay) {
  // Keys in B, their first places in C; A and D lie beside the sorted rectangle.
  type(*s1, "A1",
       {{"L1", "b", "1", "R1"},
        {"L2", "A", "2", "R2"},
        {"L3", "a", "3", "R3"},
        {"L4", "B", "4", "R4"},
        {"L5", "a", "5", "R5"},
        {"L6", "", "6", "R6"}});
  const engine::Rect rect{1, 2, 6, 3};
  auto places = [&] {
    std::vector<double> out;
    for (const Value& v : column(*s1, 3, 1, 6)) out.push_back(v.number());
    return out;
  };
  // Texts differing in case alone are equal unless case matters; equals keep their order.
  s1->sort(rect, SortSpec{{{2, SortOrder::Ascending}}});
  EXPECT_EQ(places(), (std::vector<double>{2, 3, 5, 1, 4, 6}));
  s1->sort(rect, SortSpec{{{3, SortOrder::Ascending}}});  // back as typed
  s1->sort(rect, SortSpec{{{2, SortOrder::Descending}}});
  EXPECT_EQ(places(), (std::vector<double>{1, 4, 2, 3, 5, 6}));
  s1->sort(rect, SortSpec{{{2, SortOrder::Ascending}}, false, true, true});
  EXPECT_EQ(places(), (std::vector<double>{3, 5, 2, 1, 4, 6})) << "lower case first when it counts";
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(s1->value(r, 1), Value(fmt::format("L{}", r)));
    EXPECT_EQ(s1->value(r, 4), Value(fmt::format("R{}", r)));
  }
}

TEST_F(EngineTest, ThreeKeysMatchCaseAndLeftToRight) {
  type(*s1, "A1", {{"x", "1", "b"}, {"x", "1", "a"}, {"x", "0", "c"}, {"a", "9", "z"}});
  s1->sort({1, 1, 4, 3}, SortSpec{{{1}, {2}, {3}}});
  EXPECT_EQ(column(*s1, 3, 1, 4),
            (std::vector<Value>{Value("z"), Value("c"), Value("a"), Value("b")}));

  type(*s2, "A1", {{"B", "a", "A", "b"}});
  s2->sort({1, 1, 1, 4}, SortSpec{{{1}}, false, true, false});
  EXPECT_EQ(s2->values({1, 1, 1, 4}),
            (std::vector<Value>{Value("a"), Value("A"), Value("b"), Value("B")}));
  EXPECT_THROW(s2->sort({1, 1, 1, 4}, SortSpec{{{5}}, false, false, false}), engine::Error)
      << "a key outside the rectangle is refused";
}

}  // namespace
}  // namespace engine_test
