#include <fmt/format.h>

#include "engine_fixture.hpp"

namespace engine_test {
namespace {

TEST_F(EngineTest, FormulaValuesAreCurrentWheneverRead) {
  type(*s1, "A1", {{"1", "=A1*2", "=B1+Sheet2!A1"}});
  EXPECT_EQ(at(*s1, "C1"), Value(2.0));
  s2->set_input(1, 1, "40");
  s1->set_input(1, 1, "5");
  EXPECT_EQ(at(*s1, "C1"), Value(50.0));
}

TEST_F(EngineTest, LongChainsEvaluateWithoutDeepRecursion) {
  const int n = 100000;
  s1->set_value(1, 1, Value(1.0));
  s1->set_formula_r1c1(2, 1, "=R[-1]C+1");
  s1->fill_down({2, 1, n, 1});
  EXPECT_EQ(s1->value(n, 1), Value(double(n)));
  s1->set_value(1, 1, Value(10.0));
  EXPECT_EQ(s1->value(n, 1), Value(double(n + 9)));
}

TEST_F(EngineTest, CircularReferencesGiveAnErrorValue) {
  type(*s1, "A1", {{"=B1+1", "=C1", "=A1"}, {"=A2"}});
  EXPECT_TRUE(at(*s1, "A1").is_error());
  EXPECT_TRUE(at(*s1, "B1").is_error());
  EXPECT_TRUE(at(*s1, "A2").is_error());
  s1->set_input(1, 3, "7");
  EXPECT_EQ(at(*s1, "A1"), Value(8.0));
}

TEST_F(EngineTest, RankOverAWholeFilledColumnIsComputedForEveryRow) {
  const int n = 20000;
  for (int r = 3; r < n + 3; ++r) s1->set_value(r, 1, Value(double((r * 7919) % 1000)));
  s1->set_formula_r1c1(3, 2, "=RC1");
  s1->fill_down({3, 2, n + 2, 2});
  s1->set_formula_r1c1(3, 3, "=RANK(RC[-1],R3C[-1]:R" + std::to_string(n + 2) + "C[-1],0)");
  s1->fill_down({3, 3, n + 2, 3});
  // Check against a count done here: rank = 1 + number of larger values.
  std::vector<int> counts(1000, 0);
  for (int r = 3; r < n + 3; ++r) counts[(r * 7919) % 1000]++;
  std::vector<int> larger(1000, 0);
  for (int v = 998; v >= 0; --v) larger[v] = larger[v + 1] + counts[v + 1];
  for (int r = 3; r < n + 3; r += 997) {
    EXPECT_EQ(s1->value(r, 3), Value(double(1 + larger[(r * 7919) % 1000]))) << r;
  }
}

TEST_F(EngineTest, IndirectAndRandomComeFromTheWorkbookAndTheSeededSource) {
  wb->rename_sheet(*s2, "设置");
  s2->set_input(21, 1, "高一(1)班");
  s1->set_formula(1, 1, "=INDIRECT(\"设置!A21\")");
  EXPECT_EQ(at(*s1, "A1"), Value("高一(1)班"));
  app.seed(42);
  s1->set_formula(2, 1, "=RAND()");
  Value first = at(*s1, "A2");
  app.seed(42);
  s1->set_input(3, 1, "touch");  // a change makes the formula recompute from the reseeded source
  EXPECT_EQ(at(*s1, "A2"), first);
  EXPECT_GE(first.number(), 0.0);
  EXPECT_LT(first.number(), 1.0);
}

TEST_F(EngineTest, BadFormulaTextIsRefusedAndTheCellKeepsWhatItHad) {
  s1->set_input(1, 1, "keep");
  for (const char* bad : {"=SUM(1", "=1+", "=A1:", "=NoSuchSheet!A1", "=\"open"}) {
    EXPECT_THROW(s1->set_formula(1, 1, bad), engine::Error) << bad;
    EXPECT_EQ(at(*s1, "A1"), Value("keep"));
  }
  s1->set_formula(1, 2, "=NOSUCHFUNCTION(1)");
  EXPECT_EQ(at(*s1, "B1"), err(engine::ErrorCode::Name));
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

TEST_F(EngineTest, TextFunctionsUseTheRealFormatsAndCollation) {
  struct Case {
    const char* formula;
    Value expected;
  };
  const Case cases[] = {
      {"=TEXT(2.675,\"0.00\")", Value("2.68")},
      {"=TEXT(0.256,\"0.0%\")", Value("25.6%")},
      {"=\"a\"<\"B\"", Value::boolean(true)},
      {"=\"高一(2)班\"<\"高一(10)班\"", Value::boolean(false)},  // digits one by one
      {"=\"ABC\"=\"abc\"", Value::boolean(true)},
      {"=CONCATENATE(\"第\",1/4,\"名\")", Value("第0.25名")},
      {"=0.1+0.2=0.3", Value::boolean(true)},  // equal to 15 significant digits
      {"=Z99=\"\"", Value::boolean(true)},     // a blank compares as the other kind
  };
  for (const Case& c : cases) {
    s1->set_formula(1, 1, c.formula);
    EXPECT_EQ(at(*s1, "A1"), c.expected) << c.formula;
  }
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

TEST_F(EngineTest, NamesThatTheOtherNotationReadsAsReferencesAreRefused) {
  EXPECT_THROW(s1->set_formula_r1c1(1, 1, "=A1+1"), engine::Error);
  EXPECT_THROW(s1->set_formula_r1c1(1, 1, "=SUM(A0:A5)"), engine::Error);
  EXPECT_THROW(s1->set_formula(1, 1, "=RC+1"), engine::Error);
  EXPECT_THROW(s1->set_formula(1, 1, "=R2C3"), engine::Error);
  // A function whose name looks like a cell is still a function.
  s1->set_formula_r1c1(1, 1, "=LOG10(100)");
  EXPECT_EQ(formula_at(*s1, "A1"), "=LOG10(100)");
  s1->set_formula(1, 2, "=MYNAME+1");  // an ordinary name: #NAME? when computed
  EXPECT_EQ(at(*s1, "B1"), err(engine::ErrorCode::Name));
  // Names or numbers joined by ':' print in parentheses, so the A1 text cannot turn
  // into a column or row range.
  s1->set_formula_r1c1(1, 3, "=COUNT(OFA:A)+SUM(1:3)");
  std::string a1 = formula_at(*s1, "C1");
  EXPECT_EQ(a1, "=COUNT((OFA):(A))+SUM((1):(3))");
  s1->set_formula(1, 4, a1);
  EXPECT_EQ(formula_at(*s1, "D1"), a1);
  // A range of two single columns keeps both in R1C1 text.
  s1->set_formula(1, 5, "=COUNT(E:E:E:E)");
  std::string r1c1 = s1->formula_r1c1(1, 5).value();
  s1->set_formula_r1c1(1, 6, r1c1);
  EXPECT_EQ(s1->formula_r1c1(1, 6).value(), r1c1);
  // Cells joined by ':' after a computed range stay apart in the text.
  s1->set_formula(1, 7, "=COUNT(INDEX(A:A,1):B5 :C9)");
  std::string chain = formula_at(*s1, "G1");
  EXPECT_EQ(chain, "=COUNT(INDEX(A:A,1):(B5):C9)");
  s1->set_formula(1, 8, chain);
  EXPECT_EQ(formula_at(*s1, "H1"), chain);
  s1->set_formula(1, 9, "=COUNT($B2: A2:A14)");
  EXPECT_EQ(formula_at(*s1, "I1"), "=COUNT($B2:(A2:A14))");
}

}  // namespace
// Sheet1:Sheet3!B2 stands for the same cells on every sheet of the span, in the
// workbook's order: the aggregates read them all, a sheet moved into the span counts,
// and deleting an end sheet breaks the reference.
TEST_F(EngineTest, ReferencesAcrossSheetsSpanTheSheetsBetween) {
  engine::Sheet& s3 = wb->add_sheet(nullptr, "三班");
  s1->set_input(2, 2, "1");
  s2->set_input(2, 2, "10");
  s3.set_input(2, 2, "100");
  s3.set_input(3, 2, "x");
  s1->set_formula(1, 1, "=SUM(Sheet1:三班!B2:B3)");
  s1->set_formula(1, 2, "=COUNTA('Sheet1:三班'!B2:B3)+AVERAGE(Sheet2:三班!B2)");
  s1->set_formula(1, 3, "=Sheet1:Sheet2!B2");
  EXPECT_EQ(s1->formula_a1(1, 1), "=SUM(Sheet1:三班!B2:B3)");
  EXPECT_EQ(s1->formula_a1(1, 2), "=COUNTA(Sheet1:三班!B2:B3)+AVERAGE(Sheet2:三班!B2)");
  EXPECT_EQ(at(*s1, "A1"), Value(111.0));
  EXPECT_EQ(at(*s1, "B1"), Value(4.0 + 55));
  EXPECT_EQ(at(*s1, "C1"), Value::error(engine::ErrorCode::Value));
  engine::Sheet& s4 = wb->add_sheet(&s3, "插入");
  s4.set_input(2, 2, "1000");
  EXPECT_EQ(at(*s1, "A1"), Value(1111.0));
  s1->insert_rows(5, 1);  // below: the span's cells stay
  EXPECT_EQ(s1->formula_a1(1, 1), "=SUM(Sheet1:三班!B2:B3)");
  wb->delete_sheet(s3);
  EXPECT_EQ(at(*s1, "A1"), Value::error(engine::ErrorCode::Ref));
}

}  // namespace engine_test

namespace engine_test {
namespace {

// Statistics over a long range read its numbers once while nothing changes: each must
// give what the same cells read in short pieces give, through errors, text that reads
// as a number, booleans, formula cells and edits between two readings.
TEST_F(EngineTest, StatisticsOverALongRangeAgreeWithTheSameCellsInShortPieces) {
  for (int r = 1; r <= 120; ++r) s1->set_value(r, 1, Value(double((r * 37) % 101) / 4));
  s1->set_value(7, 1, Value("5"));
  s1->set_value(8, 1, Value::boolean(true));
  s1->set_value(9, 1, Value());
  s1->set_input(10, 1, "=A11*3");
  const char* functions[] = {"AVERAGE", "MAX", "MIN", "COUNT", "STDEVP", "SUM", "MEDIAN"};
  int row = 1;
  for (const char* fn : functions) {
    s1->set_input(row, 3, fmt::format("={}(A1:A120)", fn));
    s1->set_input(row, 4, fmt::format("={}(A1:A40,A41:A80,A81:A120)", fn));
    s1->set_input(row + 1, 3, fmt::format("={}(A1:A120,\"7\",TRUE,A1:A120)", fn));
    s1->set_input(row + 1, 4, fmt::format("={}(A1:A60,A61:A120,\"7\",TRUE,A1:A60,A61:A120)", fn));
    row += 2;
  }
  auto agree = [&](const char* when) {
    for (int r = 1; r < row; ++r)
      EXPECT_EQ(s1->value(r, 3), s1->value(r, 4)) << when << ": " << *s1->formula_a1(r, 3);
  };
  agree("numbers");
  EXPECT_EQ(s1->value(7, 3), Value(117.0));  // COUNT: 120 cells less text, TRUE and blank
  s1->set_input(90, 1, "=1/0");
  agree("an error in the range");
  EXPECT_EQ(s1->value(1, 3), Value::error(engine::ErrorCode::Div0));
  EXPECT_EQ(s1->value(7, 3), Value(116.0));
  s1->set_value(90, 1, Value(1000.0));
  s1->set_value(11, 1, Value(-10.0));  // and the formula cell that reads it
  agree("after edits");
  EXPECT_EQ(s1->value(3, 3), Value(1000.0));
  EXPECT_EQ(s1->value(5, 3), Value(-30.0));
}

// COUNTIF over a long range counts an ordering against a number in the range's sorted
// numbers: every criterion must count what the same cells in short pieces count.
TEST_F(EngineTest, CountifOverALongRangeAgreesWithTheSameCellsInShortPieces) {
  for (int r = 1; r <= 120; ++r) s1->set_value(r, 1, Value(double((r * 37) % 101)));
  s1->set_value(7, 1, Value("60"));
  s1->set_value(8, 1, Value::boolean(true));
  s1->set_value(9, 1, Value());
  s1->set_value(10, 1, Value("apple"));
  s1->set_value(11, 1, Value("Apricot"));
  s1->set_input(12, 1, "=1/0");
  s1->set_input(13, 1, "=A14+0.5");
  s1->set_value(1, 6, Value(60.0));
  const char* criteria[] = {"\">=60\"", "\">60\"", "\"<60\"", "\"<=60\"", "\">=\"&F1",
                            "60",         "\"60\"", "\"<>60\"", "\"a*\"",   "\">=b\"",
                            "\"\"",     "\"<>\"", "\"#DIV/0!\"", "TRUE",     "\">=-1E+300\""};
  int row = 1;
  for (const char* c : criteria) {
    s1->set_input(row, 3, fmt::format("=COUNTIF(A1:A120,{})", c));
    s1->set_input(row, 4,
                  fmt::format("=COUNTIF(A1:A40,{0})+COUNTIF(A41:A80,{0})+COUNTIF(A81:A120,{0})", c));
    ++row;
  }
  auto agree = [&](const char* when) {
    for (int r = 1; r < row; ++r)
      EXPECT_EQ(s1->value(r, 3), s1->value(r, 4)) << when << ": " << *s1->formula_a1(r, 3);
  };
  agree("as typed");
  s1->set_value(20, 1, Value(60.0));  // an edit, then a criterion read from a cell
  s1->set_value(1, 6, Value(99.5));
  agree("after edits");
  EXPECT_EQ(s1->value(5, 3), Value(1.0));  // ">="&F1: 100 and no other
}

}  // namespace
}  // namespace engine_test
