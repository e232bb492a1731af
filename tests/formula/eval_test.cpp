#include <gtest/gtest.h>

#include <cmath>

#include "fake_book.hpp"

namespace engine::formula {
namespace {

using testing::FakeBook;

Value num(double x) {
  return Value(x);
}
Value err(ErrorCode e) {
  return Value::error(e);
}
Value yes() {
  return Value::boolean(true);
}
Value no() {
  return Value::boolean(false);
}

void expect_value(const Value& actual, const Value& expected, const std::string& what) {
  if (expected.is_number() && actual.is_number()) {
    EXPECT_NEAR(actual.number(), expected.number(),
                1e-12 * std::max(1.0, std::fabs(expected.number())))
        << what;
    return;
  }
  auto show = [](const Value& v) -> std::string {
    switch (v.type()) {
      case Value::Type::Empty:
        return "<empty>";
      case Value::Type::Number:
        return std::to_string(v.number());
      case Value::Type::Text:
        return "\"" + v.text() + "\"";
      case Value::Type::Bool:
        return v.boolean_value() ? "TRUE" : "FALSE";
      case Value::Type::Error:
        return std::string(error_text(v.error_code()));
    }
    return "?";
  };
  EXPECT_EQ(actual, expected) << what << " gave " << show(actual) << ", expected "
                              << show(expected);
}

// Sheet1:
//   A: 1, 2, 3, "x", TRUE, (blank), "5"      B: 10..50      C: apple, Banana, cherry, apple pie, ""
//   D1: #N/A    E: 50, 40, 30, 20, 10       F: "a*b", "axb"   G: 5, 5, 3, 1
class Eval : public ::testing::Test {
 protected:
  void SetUp() override {
    s = book.add_sheet("Sheet1");
    klass = book.add_sheet("高一(1)班");
    settings = book.add_sheet("设置");
    const Value a[] = {1, 2, 3, "x", Value::boolean(true), Value(), "5"};
    for (int i = 0; i < 7; ++i) {
      if (!a[i].is_empty()) book.set(s, i + 1, 1, a[i]);
    }
    for (int i = 0; i < 5; ++i) {
      book.set(s, i + 1, 2, (i + 1) * 10);
      book.set(s, i + 1, 5, 50 - i * 10);
    }
    const char* c[] = {"apple", "Banana", "cherry", "apple pie", ""};
    for (int i = 0; i < 5; ++i) book.set(s, i + 1, 3, c[i]);
    book.set(s, "D1", Value::error(ErrorCode::NA));
    book.set(s, "F1", "a*b");
    book.set(s, "F2", "axb");
    const int g[] = {5, 5, 3, 1};
    for (int i = 0; i < 4; ++i) book.set(s, i + 1, 7, g[i]);
    book.set(klass, "A1", 99);
    book.set(settings, "F21", 7);
  }
  struct Case {
    const char* text;
    Value expected;
    CellPos at = {200, 200};
  };
  void run(std::initializer_list<Case> cases) {
    for (const auto& c : cases) expect_value(book.eval(c.text, s, c.at), c.expected, c.text);
  }
  FakeBook book;
  SheetId s{}, klass{}, settings{};
};

TEST_F(Eval, OperatorsAndCoercion) {
  run({
      {"=1+2*3", num(7)},
      {"=(1+2)*3", num(9)},
      {"=-2^2", num(4)},
      {"=2^3^2", num(64)},
      {"=2^-1", num(0.5)},
      {"=50%", num(0.5)},
      {"=10%%", num(0.001)},
      {"=\"3\"+1", num(4)},
      {"=\" 1,234 \"*2", num(2468)},
      {"=\"abc\"+1", err(ErrorCode::Value)},
      {"=TRUE+TRUE", num(2)},
      {"=A6+1", num(1)},
      {"=A6&\"x\"", Value("x")},
      {"=A6", num(0)},
      {"=1/0", err(ErrorCode::Div0)},
      {"=#N/A+1/0", err(ErrorCode::NA)},
      {"=1/0+#N/A", err(ErrorCode::Div0)},
      {"=\"abc\"+#N/A", err(ErrorCode::Value)},
      {"=0^0", err(ErrorCode::Num)},
      {"=(-8)^(1/3)", err(ErrorCode::Num)},
      {"=10^400", err(ErrorCode::Num)},
      {"=1&2", Value("12")},
      {"=(0.1+0.2)&\"\"", Value("0.3")},
      {"=1E+15&\"\"", Value("1E+15")},
      {"=TRUE&A1", Value("TRUE1")},
      {"=FOO(1)", err(ErrorCode::Name)},
      {"=foo+1", err(ErrorCode::Name)},
      {"=SUM()", err(ErrorCode::Value)},
  });
}

TEST_F(Eval, ComparisonOfMixedKinds) {
  run({
      {"=1<\"a\"", yes()},
      {"=\"a\"<TRUE", yes()},
      {"=99999>\"1\"", no()},
      {"=\"ABC\"=\"abc\"", yes()},
      {"=\"a\"<\"B\"", yes()},
      {"=A6=0", yes()},
      {"=A6=\"\"", yes()},
      {"=A6=FALSE", yes()},
      {"=2<>2", no()},
      {"=D1=1", err(ErrorCode::NA)},
      {"=1=1=TRUE", yes()},
  });
}

TEST_F(Eval, TextComparesCharacterByCharacterInFormulasCriteriaAndLookups) {
  // Ascending in character order: "x1" < "x10" < "x2".
  const char* keys[] = {"x1", "x10", "x2"};
  for (int i = 0; i < 3; ++i) {
    book.set(s, 10 + i, 10, keys[i]);
    book.set(s, 10 + i, 11, i + 1);
  }
  run({
      {"=\"10\">\"9\"", no()},
      {"=\"A2\"<\"A10\"", no()},
      {"=\"a10\"<\"A9\"", yes()},
      {"=\"高一(2)班\"<\"高一(10)班\"", no()},
      {"=VLOOKUP(\"x2\",J10:K12,2,TRUE)", num(3)},
      {"=VLOOKUP(\"X15\",J10:K12,2)", num(2)},
      {"=MATCH(\"x10\",J10:J12,1)", num(2)},
      {"=COUNTIF(J10:J12,\">x1\")", num(2)},
      {"=COUNTIF(J10:J12,\"<X2\")", num(2)},
  });
}

TEST_F(Eval, ReferencesAndImplicitIntersection) {
  run({
      {"=A1:A3", num(2), {2, 5}},
      {"=A1:A3", err(ErrorCode::Value), {9, 5}},
      {"=B1:E1", num(50), {7, 5}},
      {"=A1:B2", err(ErrorCode::Value), {1, 5}},
      {"=A1:A3*10", num(30), {3, 9}},
      {"='高一(1)班'!A1+设置!F21", num(106)},
      {"=SUM(B1:INDEX(B1:B5,3))", num(60)},
  });
}

TEST_F(Eval, Aggregates) {
  run({
      {"=SUM(A1:A7)", num(6)},
      {"=SUM(\"3\",TRUE)", num(4)},
      {"=SUM(A1:A3,\"x\")", err(ErrorCode::Value)},
      {"=SUM(A1,D1)", err(ErrorCode::NA)},
      {"=SUM(A:A)", num(6)},
      {"=SUM(1:2)", err(ErrorCode::NA)},
      {"=SUM(2:3)", num(2 + 20 + 40 + 5 + 3 + 30 + 30 + 3)},
      {"=SUM((B1:B5>25)*1)", num(3)},
      {"=AVERAGE(A1:A7)", num(2)},
      {"=AVERAGE(C1:C3)", err(ErrorCode::Div0)},
      {"=AVERAGE(B:B)", num(30)},
      {"=MAX(C1:C3)", num(0)},
      {"=MIN(B1:B5)", num(10)},
      {"=MAX(A1:A3,-1)", num(3)},
      {"=MAX(D1:D2)", err(ErrorCode::NA)},
      {"=COUNT(A1:A7)", num(3)},
      {"=COUNT(1,\"2\",\"x\",TRUE,D1)", num(3)},
      {"=COUNTA(A1:A7)", num(6)},
      {"=COUNTA(C1:C9,D1)", num(6)},
      {"=COUNTBLANK(A1:A7)", num(1)},
      {"=COUNTBLANK(C1:C6)", num(2)},
      {"=COUNTBLANK(H:H)", num(kMaxRows)},
      {"=PRODUCT(A1:A3,2)", num(12)},
      {"=PRODUCT(C1:C2)", num(0)},
      {"=MEDIAN(B1:B4)", num(25)},
      {"=MEDIAN(1,3,2)", num(2)},
      {"=LARGE(B1:B5,2)", num(40)},
      {"=SMALL(B1:B5,1)", num(10)},
      {"=LARGE(B1:B5,6)", err(ErrorCode::Num)},
      {"=SMALL(B1:B5,0)", err(ErrorCode::Num)},
      {"=STDEV(2,4,4,4,5,5,7,9)", num(2.138089935299395)},
      {"=STDEVP(2,4,4,4,5,5,7,9)", num(2)},
      {"=STDEV(1)", err(ErrorCode::Div0)},
      {"=SUMPRODUCT(A1:A3,B1:B3)", num(140)},
      {"=SUMPRODUCT((B1:B5>25)*(B1:B5))", num(120)},
      {"=SUMPRODUCT(A1:A3,B1:B2)", err(ErrorCode::Value)},
      {"=SUMPRODUCT(A1:A7)", num(6)},
      // Whole column: text, TRUE and "5" compare above 1; a million blanks do not.
      {"=SUMPRODUCT((A:A>1)*1)", num(5)},
      {"=SUMPRODUCT((A:A=\"\")*1)", num(kMaxRows - 6)},
      {"=SUMPRODUCT(D1:D2*1)", err(ErrorCode::NA)},
  });
}

TEST_F(Eval, MathAndRounding) {
  run({
      {"=ROUND(2.675,2)", num(2.68)},
      {"=ROUND(-2.5,0)", num(-3)},
      {"=ROUND(1.005,2)", num(1.01)},
      {"=ROUND(0.5,0)", num(1)},
      {"=ROUND(0.4,0)", num(0)},
      {"=ROUND(1234.5,-2)", num(1200)},
      {"=ROUND(99.5,0)", num(100)},
      {"=ROUND(0.000123,2)", num(0)},
      {"=ROUND(3.14159,2.9)", num(3.14)},
      {"=ROUNDUP(1.201,2)", num(1.21)},
      {"=ROUNDUP(-1.201,2)", num(-1.21)},
      {"=ROUNDUP(0.001,0)", num(1)},
      {"=ROUNDUP(2.5,0)", num(3)},
      {"=ROUNDDOWN(1.299,2)", num(1.29)},
      {"=ROUNDDOWN(-1.299,2)", num(-1.29)},
      {"=ROUNDDOWN(0.3,0)", num(0)},
      {"=ROUND(\"x\",1)", err(ErrorCode::Value)},
      // Rounding works on the 15 significant digits shown, not the binary value.
      {"=ROUND(AVERAGE(42.8,52.9),1)", num(47.9)},
      {"=ROUND(0.15*3,1)", num(0.5)},
      {"=ROUNDUP(0.1*3,1)", num(0.3)},
      {"=ROUNDDOWN(0.7*3,1)", num(2.1)},
      {"=ROUND(-0.15*3,1)", num(-0.5)},
      {"=INT(-2.5)", num(-3)},
      {"=INT(2.9)", num(2)},
      {"=MOD(-3,2)", num(1)},
      {"=MOD(3,-2)", num(-1)},
      {"=MOD(5.5,2)", num(1.5)},
      {"=MOD(1,0)", err(ErrorCode::Div0)},
      {"=ABS(-3)", num(3)},
      {"=RAND()", num(0.25)},
  });
}

TEST_F(Eval, SumsThatCancelWithinTheLastBitsAreExactlyZero) {
  // Compared exactly: the residue -1.4e-14 would pass a tolerance.
  const double col[] = {42.8, 52.9, -95.7};
  for (int i = 0; i < 3; ++i) book.set(s, 20 + i, 1, col[i]);
  for (const char* text : {"=SUM(42.8,52.9)-95.7", "=42.8+52.9-95.7", "=SUM(42.8,52.9,-95.7)",
                           "=0.1*3-0.3", "=SUMIF(A20:A22,\"<>0\")", "=SUMPRODUCT(A20:A22)"}) {
    EXPECT_EQ(book.eval(text, s, {200, 200}), num(0)) << text;
  }
  // A small difference that is real stays.
  EXPECT_EQ(book.eval("=1.000000000001-1", s, {200, 200}).number() > 0, true);
  EXPECT_EQ(book.eval("=ROUNDUP(0.1*3,1)", s, {200, 200}), num(0.3));
}

TEST_F(Eval, DecimalScoresSumToOneTotalInAnyOrder) {
  // Added left to right, 60.1 + 70.2 + 80.3 is 210.6 in one order and
  // 210.60000000000002 in another; a total is the same number however its scores stand.
  const char* orders[] = {"=SUM(60.1,70.2,80.3)", "=SUM(80.3,60.1,70.2)", "=SUM(70.2,80.3,60.1)"};
  for (const char* text : orders) EXPECT_EQ(book.eval(text, s, {200, 200}), num(210.6)) << text;
  book.set(s, 30, 1, 0.1);
  book.set(s, 30, 2, 0.2);
  EXPECT_EQ(book.eval("=SUM(A30:B30)", s, {200, 200}), num(0.3));
  // Many addends, and digits beyond what a cell shows of a large total, stay right.
  EXPECT_EQ(book.eval("=SUM(1E+15,1,-1E+15)", s, {200, 200}), num(1));
  EXPECT_EQ(book.eval("=SUM(123456.7,0.01)", s, {200, 200}), num(123456.71));
}

TEST_F(Eval, LogicalAndInformation) {
  run({
      {"=IF(A1>0,\"pos\",\"neg\")", Value("pos")},
      {"=IF(FALSE,1)", no()},
      {"=IF(TRUE,,2)", num(0)},
      {"=IF(\"x\",1,2)", err(ErrorCode::Value)},
      {"=IF(D1,1,2)", err(ErrorCode::NA)},
      {"=IF(TRUE,1,1/0)", num(1)},
      {"=SUM(IF(TRUE,B1:B2,A1))", num(30)},
      {"=IFERROR(1/0,\"bad\")", Value("bad")},
      {"=IFERROR(5,\"bad\")", num(5)},
      {"=SUMPRODUCT(IFERROR(1/(A1:A3-2),0))", num(0)},
      {"=SUMPRODUCT(IF(B1:B5>25,1,0))", num(3)},
      {"=AND(TRUE,1)", yes()},
      {"=AND(A1:A5)", yes()},
      {"=AND(A1:A5,0)", no()},
      {"=OR(FALSE,0)", no()},
      {"=AND(\"x\")", err(ErrorCode::Value)},
      {"=OR(C1:C3)", err(ErrorCode::Value)},
      {"=NOT(0)", yes()},
      {"=CHOOSE(2,\"a\",\"b\",\"c\")", Value("b")},
      {"=CHOOSE(4,1,2,3)", err(ErrorCode::Value)},
      {"=SUM(CHOOSE(1,A1:A3,B1:B3))", num(6)},
      {"=ISBLANK(A6)", yes()},
      {"=ISBLANK(C5)", no()},
      {"=ISERROR(D1)", yes()},
      {"=ISNUMBER(A7)", no()},
      {"=ISTEXT(A7)", yes()},
  });
}

TEST_F(Eval, TextCountsCharactersNotBytes) {
  run({
      {"=LEFT(\"高一(1)班\",2)", Value("高一")},
      {"=RIGHT(\"高一(1)班\")", Value("班")},
      {"=MID(\"高一(1)班\",3,3)", Value("(1)")},
      {"=LEN(\"高一(1)班\")", num(6)},
      {"=LEN(12.5)", num(4)},
      {"=MID(\"abc\",5,2)", Value("")},
      {"=LEFT(\"abc\",-1)", err(ErrorCode::Value)},
      {"=MID(\"abc\",0,1)", err(ErrorCode::Value)},
      {"=LEFT(\"abc\",10)", Value("abc")},
      {"=TRIM(\"  a   b  \")", Value("a b")},
      {"=CONCATENATE(\"a\",1.5,TRUE,A6)", Value("a1.5TRUE")},
      {"=CONCATENATE(0.1+0.2)", Value("0.3")},
      {"=CONCATENATE(\"a\",D1)", err(ErrorCode::NA)},
      {"=VALUE(\"1,234.5\")", num(1234.5)},
      {"=VALUE(\"50%\")", num(0.5)},
      {"=VALUE(\"abc\")", err(ErrorCode::Value)},
      {"=TEXT(1/0,\"0\")", err(ErrorCode::Div0)},
      {"=TEXT(\"abc\",\"0\")", Value("abc")},
      {"=FIXED(1234.567)", Value("1,234.57")},
      {"=FIXED(1234.567,1,TRUE)", Value("1234.6")},
      {"=FIXED(-1234.5,0)", Value("-1,235")},
      {"=FIXED(1234.5,-2)", Value("1,200")},
      {"=FIXED(AVERAGE(42.8,52.9),1)", Value("47.9")},
      {"=FIXED(\"x\")", err(ErrorCode::Value)},
  });
}

TEST_F(Eval, LookupAndReference) {
  run({
      {"=ROW()", num(7), {7, 3}},
      {"=COLUMN()", num(3), {7, 3}},
      {"=ROW(B5:B9)", num(5)},
      {"=COLUMN(C:E)", num(3)},
      {"=SUMPRODUCT(ROW(A1:A3))", num(6)},
      {"=INDEX(B1:B5,3)", num(30)},
      {"=INDEX(A1:B5,2,2)", num(20)},
      {"=INDEX(A1:E1,3)", Value("apple")},
      {"=SUM(INDEX(A1:B3,0,2))", num(60)},
      {"=SUM(INDEX(A1:B3,2,0))", num(22)},
      {"=INDEX(B1:B5,6)", err(ErrorCode::Ref)},
      {"=INDEX(B1:B5,-1)", err(ErrorCode::Value)},
      {"=MATCH(30,B1:B5,0)", num(3)},
      {"=MATCH(35,B1:B5)", num(3)},
      {"=MATCH(99,B1:B5)", num(5)},
      {"=MATCH(5,B1:B5)", err(ErrorCode::NA)},
      {"=MATCH(\"BANANA\",C1:C4,0)", num(2)},
      {"=MATCH(\"ch*\",C1:C4,0)", num(3)},
      {"=MATCH(\"a?ple\",C1:C4,0)", num(1)},
      {"=MATCH(35,E1:E5,-1)", num(2)},
      {"=MATCH(1,A1:B2,0)", err(ErrorCode::NA)},
      {"=MATCH(40,B:B,0)", num(4)},
      {"=VLOOKUP(2,A1:B5,2,FALSE)", num(20)},
      {"=VLOOKUP(2.5,A1:B3,2)", num(20)},
      {"=VLOOKUP(\"BANANA\",C1:C4,1,FALSE)", Value("Banana")},
      {"=VLOOKUP(9,A1:B3,2,FALSE)", err(ErrorCode::NA)},
      {"=VLOOKUP(1,A1:B3,3,FALSE)", err(ErrorCode::Ref)},
      {"=VLOOKUP(1,A1:B3,0)", err(ErrorCode::Value)},
      {"=INDIRECT(\"B2\")", num(20)},
      {"=INDIRECT(\"'高一(1)班'!A1\")", num(99)},
      {"=INDIRECT(\"高一(1)班!A1\")", err(ErrorCode::Ref)},
      {"=INDIRECT(\"设置!F21\")", num(7)},
      {"=SUM(INDIRECT(\"b1:b3\"))", num(60)},
      {"=INDIRECT(\"R2C2\",FALSE)", num(20)},
      {"=INDIRECT(\"R[-1]C\",FALSE)", num(1), {2, 1}},
      {"=INDIRECT(\"nosuch!A1\")", err(ErrorCode::Ref)},
      {"=INDIRECT(\"zz\")", err(ErrorCode::Ref)},
  });
}

TEST_F(Eval, ConditionalAggregates) {
  run({
      {"=COUNTIF(B1:B5,\">=30\")", num(3)},
      {"=COUNTIF(B1:B5,30)", num(1)},
      {"=COUNTIF(B1:B5,\"30\")", num(1)},
      {"=COUNTIF(B1:B5,\"<>30\")", num(4)},
      {"=COUNTIF(C1:C5,\"apple*\")", num(2)},
      {"=COUNTIF(C1:C5,\"APPLE\")", num(1)},
      {"=COUNTIF(C1:C5,\"=apple\")", num(1)},
      {"=COUNTIF(C1:C5,\"<>apple\")", num(4)},
      {"=COUNTIF(C1:C5,\"?????\")", num(1)},
      {"=COUNTIF(C1:C5,\"<c\")", num(4)},
      {"=COUNTIF(F1:F2,\"a~*b\")", num(1)},
      {"=COUNTIF(F1:F2,\"a*b\")", num(2)},
      {"=COUNTIF(A1:A7,\"\")", num(1)},
      {"=COUNTIF(A1:A7,\"<>\")", num(6)},
      {"=COUNTIF(A1:A7,TRUE)", num(1)},
      {"=COUNTIF(A:A,\"\")", num(kMaxRows - 6)},
      {"=COUNTIF(A:A,\">1\")", num(2)},
      {"=COUNTIF(D1:D3,\"#N/A\")", num(1)},
      {"=COUNTIF(1,1)", err(ErrorCode::Value)},
      {"=SUMIF(B1:B5,\">25\")", num(120)},
      {"=SUMIF(A1:A3,\">1\",B1:B3)", num(50)},
      {"=SUMIF(A1:A3,\">1\",B1)", num(50)},
      {"=SUMIF(C:C,\"apple*\",B:B)", num(50)},
      {"=AVERAGEIF(B1:B5,\"<35\")", num(20)},
      {"=AVERAGEIF(B1:B5,\">99\")", err(ErrorCode::Div0)},
      {"=SUMIFS(B1:B5,A1:A5,\">=2\",B1:B5,\"<50\")", num(50)},
      {"=COUNTIFS(A1:A3,\">1\",B1:B3,\">20\")", num(1)},
      {"=COUNTIFS(A:A,\"\",B:B,\"\")", num(kMaxRows - 6)},
      {"=AVERAGEIFS(B1:B5,A1:A5,\">=2\")", num(25)},
      {"=SUMIFS(B1:B5,A1:A3,\">1\")", err(ErrorCode::Value)},
      {"=COUNTIFS(A1:A3,\">1\",B1:B3)", err(ErrorCode::Value)},
      // A range of criteria in an array context: one count per criterion.
      {"=SUMPRODUCT(1/COUNTIF(G1:G4,G1:G4))", num(3)},
      {"=SUMPRODUCT(COUNTIF(C1:C5,C1:C2))", num(2)},
      {"=SUMPRODUCT(SUMIF(G1:G4,G1:G2,B1:B4))", num(60)},
      {"=COUNTIF(G1:G4,G1:G4)", num(2), {1, 9}},
  });
}

TEST_F(Eval, RankGivesTiesTheBestRank) {
  run({
      {"=RANK(30,B1:B5)", num(3)},
      {"=RANK(30,B1:B5,1)", num(3)},
      {"=RANK(10,B1:B5,1)", num(1)},
      {"=RANK(35,B1:B5)", err(ErrorCode::NA)},
      {"=RANK(5,G1:G4)", num(1)},
      {"=RANK(3,G1:G4)", num(3)},
      {"=RANK(1,G1:G4)", num(4)},
      {"=RANK(5,G1:G4,1)", num(3)},
      {"=RANK(\"x\",G1:G4)", err(ErrorCode::Value)},
  });
}

TEST_F(Eval, FormulaCellsAreReadThroughTheContext) {
  book.set_formula(s, "H1", "=B1*2");
  book.set_formula(s, "H2", "=\"\"");
  run({
      {"=H1+1", num(21)},
      {"=COUNTBLANK(H1:H3)", num(2)},
      {"=ISBLANK(H2)", no()},
  });
}

// Many RANK formulas over one long column: the sorted column is built once and
// each call is a binary search.
TEST(EvalRank, ManyRanksOverOneLongColumnShareTheSortedColumn) {
  FakeBook book;
  SheetId s = book.add_sheet("Scores");
  constexpr int kRows = 100000;
  // Scores 0..49999 each twice, shuffled by a fixed stride.
  for (int i = 0; i < kRows; ++i)
    book.set(s, i + 3, 3, static_cast<double>((i * 7919) % kRows / 2));
  auto f = parse_a1("=RANK(C3,C$3:C$100002,0)", {3, 5}, book.sheet_names());
  int reads_before = book.range_reads;
  for (int i = 0; i < 20000; ++i) {
    std::int32_t row = 3 + (i * 5) % kRows;
    double score = static_cast<double>(((row - 3) * 7919) % kRows / 2);
    // Descending: every higher score appears twice, so the rank is 2*(49999-score)+1.
    Value v = evaluate(*f, s, {row, 5}, book);
    ASSERT_EQ(v, Value(2 * (49999 - score) + 1)) << "row " << row;
  }
  EXPECT_EQ(book.range_reads - reads_before, 1);
}

}  // namespace
}  // namespace engine::formula

namespace engine::formula {
namespace {

// Exact lookups into one table share one read of it and one index; the index must
// still give the first of equal keys, case-insensitively.
TEST(EvalLookup, ManyExactLookupsShareOneIndex) {
  testing::FakeBook book;
  SheetId s = book.add_sheet("Students");
  constexpr int kRows = 5000;
  for (int i = 1; i <= kRows; ++i) {
    book.set(s, i, 1, "ID" + std::to_string(i));
    book.set(s, i, 2, i * 2);
  }
  book.set(s, kRows + 1, 1, "id7");  // a later duplicate of ID7, differing in case
  book.set(s, kRows + 1, 2, -1);
  for (int i = 1; i <= 1000; ++i) book.set(s, i, 4, i * 3);  // keys to look up in D
  book.set(s, 1001, 4, 7);
  book.set(s, 1002, 4, 999999);
  // Filled down column E/F: each row looks up its own D cell.
  auto vlookup = parse_a1("=VLOOKUP(\"id\"&D1,A:B,2,FALSE)", {1, 5}, book.sheet_names());
  auto match = parse_a1("=MATCH(\"ID\"&D1,A:A,0)", {1, 6}, book.sheet_names());
  int reads = book.range_reads;
  for (int i = 1; i <= 1000; ++i) {
    EXPECT_EQ(evaluate(*vlookup, s, {i, 5}, book), Value(i * 6.0)) << i;
    EXPECT_EQ(evaluate(*match, s, {i, 6}, book), Value(i * 3.0)) << i;
  }
  EXPECT_EQ(evaluate(*vlookup, s, {1001, 5}, book), Value(14.0));
  EXPECT_EQ(evaluate(*vlookup, s, {1002, 5}, book), Value::error(ErrorCode::NA));
  EXPECT_EQ(book.range_reads - reads, 2);  // A:B once, A:A once
}

// The function library beyond what the oracle can check: blank cells, text and
// errors as arguments, and the semantics where other programs differ.
TEST_F(Eval, MathFunctionsWithBlanksTextAndErrors) {
  run({
      {"=SIGN(A6)", num(0)},
      {"=ABS(\"-2\")", num(2)},
      {"=SQRT(C1)", err(ErrorCode::Value)},
      {"=LN(D1)", err(ErrorCode::NA)},
      {"=CEILING(0.3,0.1)", num(0.3)},
      {"=FLOOR(A6,1)", num(0)},
      {"=MROUND(7,-2)", err(ErrorCode::Num)},
      {"=EVEN(-2.1)", num(-4)},
      {"=ODD(A6)", num(1)},
      {"=TRUNC(-0.5)", num(0)},
      {"=QUOTIENT(A1,A6)", err(ErrorCode::Div0)},
      {"=POWER(0,-1)", err(ErrorCode::Div0)},
      {"=FACT(171)", err(ErrorCode::Num)},
      {"=COMBIN(A6,0)", num(1)},
      {"=GCD(A1:A7)", num(1)},
      {"=LCM(B1:B2,\"x\")", err(ErrorCode::Value)},
      {"=SUMSQ(A1:A7)", num(14)},
      {"=SUMXMY2(A1:A3,C1:C3)", num(0)},
      {"=RANDBETWEEN(1,4)", num(2)},
      {"=RANDBETWEEN(4,1)", err(ErrorCode::Num)},
      {"=MDETERM({1,2;3,4})", num(-2)},
      {"=MMULT({1,2},{3;4})", num(11)},
      {"=MINVERSE({1,2;2,4})", err(ErrorCode::Num)},
      {"=MMULT(A1:A2,C1:C2)", err(ErrorCode::Value)},
      {"=SUM(TRANSPOSE(A1:A3)*{1,10,100})", num(321)},
  });
}

TEST_F(Eval, StatisticsSkipTextAndBlanksInRanges) {
  run({
      {"=VAR(A1:A7)", num(1)},
      {"=VAR.P(A1:A3)", num(2.0 / 3)},
      {"=STDEV.S(A1)", err(ErrorCode::Div0)},
      {"=VARA(A1:A5)", num(1.3)},  // "x" as 0 and TRUE as 1: 1,2,3,0,1
      {"=AVERAGEA(A1:A7)", num(7.0 / 6)},
      {"=MAXA(C1:C3)", num(0)},
      {"=MODE(G1:G4)", num(5)},
      {"=MODE(A1:A3)", err(ErrorCode::NA)},
      {"=MEDIAN(A6)", err(ErrorCode::Num)},
      {"=PERCENTILE(B1:B5,0.25)", num(20)},
      {"=QUARTILE.EXC(B1:B5,2)", num(30)},
      {"=PERCENTRANK(B1:B5,25)", num(0.375)},
      {"=RANK.AVG(5,G1:G4)", num(1.5)},
      {"=RANK.EQ(5,G1:G4,1)", num(3)},
      {"=MAXIFS(B1:B5,C1:C5,\"apple*\")", num(40)},
      {"=MINIFS(B1:B5,C1:C5,\"none\")", num(0)},
      {"=MAXIFS(B1:B5,C1:C3,\"a*\")", err(ErrorCode::Value)},
      {"=SUM(FREQUENCY(B1:B5,{25,45}))", num(5)},
      {"=CORREL(B1:B5,E1:E5)", num(-1)},
      {"=SLOPE(E1:E5,B1:B5)", num(-1)},
      {"=INTERCEPT(E1:E5,B1:B5)", num(60)},
      {"=FORECAST(60,E1:E5,B1:B5)", num(0)},
      {"=CORREL(A1:A2,B1:B3)", err(ErrorCode::NA)},
      {"=NORM.S.DIST(0,TRUE)", num(0.5)},
      {"=NORM.INV(0.5,10,2)", num(10)},
      {"=NORM.DIST(1,0,0,TRUE)", err(ErrorCode::Num)},
      {"=SUBTOTAL(9,A1:A7)", num(6)},
      {"=SUBTOTAL(103,A1:A7)", num(6)},
      {"=SUBTOTAL(9,D1)", err(ErrorCode::NA)},
      {"=AGGREGATE(9,6,A1:D1)", num(11)},
      {"=AGGREGATE(14,6,B1:B5,2)", num(40)},
      {"=AGGREGATE(0,6,B1:B5)", err(ErrorCode::Value)},
  });
}

TEST_F(Eval, LogicalAndInformationFunctions) {
  run({
      {"=IFS(A6=0,\"空\",TRUE,\"有\")", Value("空")},
      {"=IFS(1,2,3)", err(ErrorCode::Value)},
      {"=IFS(\"x\",1)", err(ErrorCode::Value)},
      {"=SWITCH(A6,0,\"零\",\"别的\")", Value("零")},
      {"=SWITCH(D1,1,2)", err(ErrorCode::NA)},
      {"=XOR(A1:A3)", yes()},
      {"=XOR(C1:C2)", err(ErrorCode::Value)},
      {"=IFNA(D1,\"无\")", Value("无")},
      {"=IFNA(1/0,\"无\")", err(ErrorCode::Div0)},
      {"=ISEVEN(A6)", yes()},
      {"=ISODD(TRUE)", err(ErrorCode::Value)},
      {"=ISNONTEXT(A6)", yes()},
      {"=ISREF(A1:B2)", yes()},
      {"=ISREF(\"A1\")", no()},
      {"=ISERR(D1)", no()},
      {"=ERROR.TYPE(D1)", num(7)},
      {"=ERROR.TYPE(A1)", err(ErrorCode::NA)},
      {"=TYPE(A6)", num(1)},
      {"=TYPE({1,2})", num(64)},
      {"=N(D1)", err(ErrorCode::NA)},
      {"=N(A7)", num(0)},
      {"=CELL(\"address\",'高一(1)班'!B3)", Value("'高一(1)班'!$B$3")},
      {"=CELL(\"row\")", num(200)},
      {"=CELL(\"width\",A1)", err(ErrorCode::Value)},
  });
}

TEST_F(Eval, DateAndTimeFunctions) {
  run({
      {"=TODAY()", num(45352)},
      {"=NOW()", num(45352.75)},
      {"=DATE(1900,2,29)", num(61)},
      {"=DATE(-1,1,1)", err(ErrorCode::Num)},
      {"=DATE(2024,\"x\",1)", err(ErrorCode::Value)},
      {"=YEAR(A6)", num(1900)},
      {"=DAY(A6)", num(0)},
      {"=YEAR(\"2024年3月1日\")", num(2024)},
      {"=MONTH(\"3/15\")", num(3)},
      {"=DATEVALUE(\"2024-02-30\")", err(ErrorCode::Value)},
      {"=DATEVALUE(A1)", err(ErrorCode::Value)},
      {"=TIMEVALUE(\"2024-03-01 06:00\")", num(0.25)},
      {"=TIMEVALUE(\"8时30分\")", num(8.5 / 24)},
      {"=HOUR(\"25:00\")", num(1)},
      {"=SECOND(TIME(1,2,3.9))", num(3)},
      {"=WEEKDAY(1)", num(1)},
      {"=WEEKDAY(45352,0)", err(ErrorCode::Num)},
      {"=WEEKNUM(DATE(2024,12,31),2)", num(53)},
      {"=WEEKNUM(DATE(2021,1,1),21)", num(53)},
      {"=EDATE(DATE(2024,1,31),1)", num(45351)},  // 2024-02-29
      {"=EOMONTH(DATE(2023,2,10),12)", num(45351)},
      {"=DATEDIF(DATE(2020,2,29),DATE(2024,2,28),\"Y\")", num(3)},
      {"=DATEDIF(DATE(2024,1,15),DATE(2024,3,10),\"MD\")", num(24)},
      {"=DATEDIF(1,2,\"W\")", err(ErrorCode::Num)},
      {"=DAYS360(DATE(2024,1,31),DATE(2024,3,31))", num(60)},
      {"=NETWORKDAYS(DATE(2024,3,2),DATE(2024,3,3))", num(0)},
      {"=WORKDAY(DATE(2024,3,1),1,DATE(2024,3,4))", num(45356)},
      {"=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),1)", num(182.0 / 366)},
      {"=YEARFRAC(1,2,5)", err(ErrorCode::Num)},
  });
}

TEST_F(Eval, TextFunctions) {
  run({
      {"=SUBSTITUTE(A6,\"a\",\"b\")", Value("")},
      {"=SUBSTITUTE(\"aXa\",\"a\",\"b\",0)", err(ErrorCode::Value)},
      {"=FIND(\"x\",A6)", err(ErrorCode::Value)},
      {"=SEARCH(\"P*E\",C4)", num(2)},
      {"=SEARCH(\"班\",\"高一(1)班\",5)", num(6)},
      {"=REPLACE(\"abc\",0,1,\"x\")", err(ErrorCode::Value)},
      {"=LENB(\"高一(1)班\")", num(9)},
      {"=LEFTB(\"高一\",1)", Value(" ")},
      {"=MIDB(\"高一班\",2,4)", Value(" 一 ")},
      {"=RIGHTB(\"高一班\",4)", Value("一班")},
      {"=UNICODE(\"\")", err(ErrorCode::Value)},
      {"=UNICHAR(55296)", err(ErrorCode::Value)},
      {"=CLEAN(CHAR(7)&\"a\")", Value("a")},
      {"=T(D1)", err(ErrorCode::NA)},
      {"=VALUE(\"¥1,234.5\")", num(1234.5)},
      {"=VALUE(\"-$5\")", num(-5)},
      {"=VALUE(\"2024/3/1 12:00\")", num(45352.5)},
      {"=NUMBERVALUE(\"1.234,5%\",\",\",\".\")", num(12.345)},
      {"=NUMBERVALUE(\"1.2.3\")", err(ErrorCode::Value)},
      {"=DOLLAR(-1234.5,0)", Value("-¥1,235")},
      {"=TEXTJOIN(\"、\",TRUE,C1:C5,A6)", Value("apple、Banana、cherry、apple pie")},
      {"=TEXTJOIN(\",\",FALSE,A5:A6)", Value("TRUE,")},
      {"=CONCAT(D1,\"a\")", err(ErrorCode::NA)},
      {"=CONCAT({1,2;3,4})", Value("1234")},
  });
}

TEST_F(Eval, LookupFunctions) {
  run({
      {"=XLOOKUP(\"BANANA\",C1:C5,B1:B5)", num(20)},
      {"=XLOOKUP(35,B1:B5,C1:C5,,1)", Value("apple pie")},
      {"=XLOOKUP(35,B1:B5,C1:C5,,-1)", Value("cherry")},
      {"=XLOOKUP(1,B1:B5,C1:C5)", err(ErrorCode::NA)},
      {"=XLOOKUP(1,B1:B5,C1:C3)", err(ErrorCode::Value)},
      {"=XLOOKUP(5,G1:G4,B1:B4,0,0,-1)", num(20)},
      {"=SUM(XLOOKUP(20,B1:B5,A1:E5))", num(2 + 20 + 40)},
      {"=SUM(B1:XLOOKUP(30,B1:B5,B1:B5))", num(60)},
      {"=XMATCH(\"cherry\",C1:C5)", num(3)},
      {"=XMATCH(1,B1:B5,0,3)", err(ErrorCode::Value)},
      {"=LOOKUP(35,B1:B5,C1:C5)", Value("cherry")},
      {"=LOOKUP(5,B1:B5)", err(ErrorCode::NA)},
      {"=LOOKUP(2,1/(G1:G4=5),B1:B4)", num(20)},
      {"=LOOKUP(\"c\",C1:C3)", Value("Banana")},
      {"=SUM(OFFSET(B1,1,0,2))", num(50)},
      {"=OFFSET(B1,0,0,0,1)", err(ErrorCode::Ref)},
      {"=OFFSET(B1,-1,0)", err(ErrorCode::Ref)},
      {"=OFFSET(1,0,0)", err(ErrorCode::Value)},
      {"=ROWS(OFFSET(C5,0,0,-3,-2))", num(3)},
      {"=ADDRESS(3,28,4)", Value("AB3")},
      {"=ADDRESS(3,2,1,FALSE,\"Sheet 2\")", Value("'Sheet 2'!R3C2")},
      {"=ADDRESS(1,16385)", err(ErrorCode::Value)},
      {"=AREAS(B1:C4)", num(1)},
      {"=MATCH(\"apple\",{\"apple\",\"pear\"},0)", num(1)},
      {"=INDEX({1,2;3,4},0,2)", num(2)},
      {"=SUM(INDEX({1,2;3,4},0,2))", num(6)},
  });
}

TEST(EvalParse, ArrayConstantsPrintBackAndRefuseWhatIsNoConstant) {
  testing::FakeBook book;
  SheetId s = book.add_sheet("S");
  auto f = parse_a1("=SUM({1,-2.5;\"a\",TRUE})+{#N/A}", {1, 1}, book.sheet_names());
  EXPECT_EQ(to_a1(*f, {1, 1}, book.sheet_names()), "=SUM({1,-2.5;\"a\",TRUE})+{#N/A}");
  EXPECT_EQ(book.eval("={1,2;3,4}", s), Value(1));
  EXPECT_THROW(parse_a1("={1,A1}", {1, 1}, book.sheet_names()), Error);
  EXPECT_THROW(parse_a1("={1,2;3}", {1, 1}, book.sheet_names()), Error);
  EXPECT_THROW(parse_a1("={1,2", {1, 1}, book.sheet_names()), Error);
}

}  // namespace
}  // namespace engine::formula

namespace engine::formula {
namespace {

// Several statistics over one long range read it once.
TEST(EvalStatistics, FunctionsOverTheSameLongRangeReadItOnce) {
  testing::FakeBook book;
  SheetId s = book.add_sheet("Scores");
  for (int r = 2; r <= 100; ++r) book.set(s, r, 3, static_cast<double>(r % 13));
  int reads = book.range_reads;
  double sum = 0;
  for (int r = 2; r <= 100; ++r) sum += r % 13;
  EXPECT_EQ(book.eval("=AVERAGE(C$2:C$1048576)", s), Value(sum / 99));
  EXPECT_EQ(book.eval("=MAX(C$2:C$1048576)", s), Value(12.0));
  EXPECT_EQ(book.eval("=MIN(C$2:C$1048576)", s), Value(0.0));
  EXPECT_EQ(book.eval("=COUNT(C$2:C$1048576)", s), Value(99.0));
  EXPECT_TRUE(book.eval("=STDEVP(C$2:C$1048576)", s).is_number());
  EXPECT_EQ(book.range_reads - reads, 1);
  book.set(s, 50, 3, Value::error(ErrorCode::NA));  // a change: read again
  EXPECT_EQ(book.eval("=MAX(C$2:C$1048576)", s), Value::error(ErrorCode::NA));
  EXPECT_EQ(book.eval("=COUNT(C$2:C$1048576)", s), Value(98.0));
  EXPECT_EQ(book.range_reads - reads, 2);
}

}  // namespace
}  // namespace engine::formula
