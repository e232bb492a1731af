#include <gtest/gtest.h>

#include "engine/formula/ast.hpp"
#include "fake_book.hpp"

namespace engine::formula {
namespace {

using testing::FakeBook;

class ParsePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    main = book.add_sheet("Sheet1");
    settings = book.add_sheet("设置");
    klass = book.add_sheet("高一(1)班");
    quoted = book.add_sheet("It's");
    names = book.sheet_names();
  }
  FakeBook book;
  SheetId main{}, settings{}, klass{}, quoted{};
  SheetNames names;
};

// Text in, the text a spreadsheet would show back (A1), at cell E5 unless noted.
TEST_F(ParsePrint, A1TextPrintsBackNormalised) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"=SUM(D3:O3)", "=SUM(D3:O3)"},
      {"= sum( d3 : o3 ) ", "=SUM(D3:O3)"},
      {"='高一(1)班'!C$2:C$100", "='高一(1)班'!C$2:C$100"},
      {"=设置!F21", "=设置!F21"},
      {"='设置'!F21", "=设置!F21"},
      {"='It''s'!A1", "='It''s'!A1"},
      {"=sheet1!$A$1+$B2+C$3", "=Sheet1!$A$1+$B2+C$3"},
      {"=SUM(C:C)+SUM($C:$E)+SUM(3:5)+SUM($3:$5)", "=SUM(C:C)+SUM($C:$E)+SUM(3:5)+SUM($3:$5)"},
      {"=B3:A1", "=A1:B3"},
      {"=1.5E3+.5", "=1500+0.5"},
      {"=\"say \"\"hi\"\"\"&A1", "=\"say \"\"hi\"\"\"&A1"},
      {"=IF(A1,,2)", "=IF(A1,,2)"},
      {"=iferror(foo(1),#n/a)", "=IFERROR(FOO(1),#N/A)"},
      {"=-A1%+(2^-3)*TRUE", "=-A1%+(2^-3)*TRUE"},
      {"=+A1", "=+A1"},
      {"=A1<>B1&\"x\">=3", "=A1<>B1&\"x\">=3"},
      {"=NOW()", "=NOW()"},
      {"=SUM(A1:INDEX(B:B,3))", "=SUM(A1:INDEX(B:B,3))"},
      {"=#REF!+1", "=#REF!+1"},
      {"=myName*2", "=myName*2"},
  };
  for (const auto& c : cases) {
    auto f = parse_a1(c.in, {5, 5}, names);
    EXPECT_EQ(to_a1(*f, {5, 5}, names), c.out) << c.in;
    // Printing then parsing again gives the same formula.
    auto again = parse_a1(to_a1(*f, {5, 5}, names), {5, 5}, names);
    EXPECT_EQ(*again, *f) << c.in;
  }
}

// A1 at a given cell <-> R1C1, both ways.
TEST_F(ParsePrint, A1AndR1C1Agree) {
  struct Case {
    CellPos at;
    const char* a1;
    const char* r1c1;
  };
  const Case cases[] = {
      {{3, 5}, "=RANK(C3,C$3:C$100002,0)", "=RANK(RC[-2],R3C[-2]:R100002C[-2],0)"},
      {{2, 16}, "=SUM(D2:O2)", "=SUM(RC[-12]:RC[-1])"},
      {{2, 3}, "=SUM($D2:$O2)", "=SUM(RC4:RC15)"},
      {{4, 2}, "=B5", "=R[1]C"},
      {{21, 3}, "=设置!B$20", "=设置!R20C[-1]"},
      {{1, 1}, "=$A$1", "=R1C1"},
      {{7, 2}, "=SUM(7:7)", "=SUM(R)"},
      {{7, 2}, "=SUM(B:B)", "=SUM(C)"},
      {{7, 2}, "=SUM($A:C)", "=SUM(C1:C[1])"},
      {{7, 2}, "=SUM(6:$9)", "=SUM(R[-1]:R9)"},
      {{7, 2}, "='高一(1)班'!A1", "='高一(1)班'!R[-6]C[-1]"},
  };
  for (const auto& c : cases) {
    auto from_a1 = parse_a1(c.a1, c.at, names);
    EXPECT_EQ(to_r1c1(*from_a1, names), c.r1c1) << c.a1;
    auto from_r1c1 = parse_r1c1(c.r1c1, c.at, names);
    EXPECT_EQ(*from_r1c1, *from_a1) << c.r1c1;
    EXPECT_EQ(to_a1(*from_r1c1, c.at, names), c.a1) << c.r1c1;
  }
}

TEST_F(ParsePrint, SheetNamesAreQuotedWhenNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"Data", "Data"},
      {"成绩_2024", "成绩_2024"},
      {"2024", "'2024'"},
      {"my sheet", "'my sheet'"},
      {"A1", "'A1'"},
      {"R1C1", "'R1C1'"},
      {"R", "'R'"},
      {"rc", "'rc'"},
      {"It's", "'It''s'"},
      {"a-b", "'a-b'"},
      {"高一(1)班", "'高一(1)班'"},
      {"ABCD1", "ABCD1"},
  };
  for (const auto& [name, quoted_name] : cases) {
    EXPECT_EQ(quote_sheet_name(name), quoted_name) << name;
    // Whatever is printed must parse back to the same sheet.
    FakeBook b;
    SheetId id = b.add_sheet(name);
    auto n = b.sheet_names();
    auto f = parse_a1(std::string("=") + quoted_name + "!B2", {1, 1}, n);
    EXPECT_EQ(f->nodes[f->root].ref.sheet, id) << name;
  }
}

TEST_F(ParsePrint, BadTextIsRefusedWithAChineseReason) {
  struct Case {
    const char* text;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {"=SUM(A1", "缺少右括号"},
      {"=(1+2", "第 2 个字符处的左括号缺少对应的右括号"},
      {"=1+", "第 4 个字符处缺少运算对象"},
      {"=1+2)", "第 5 个字符处有多余的右括号"},
      {"=\"abc", "缺少结束的引号"},
      {"=未知表!A1", "找不到工作表“未知表”"},
      {"='No such'!A1", "找不到工作表“No such”"},
      {"=XFE1", "超出工作表范围"},
      {"=A1048577", "超出工作表范围"},
      {"=#FOO!", "错误值无法识别"},
      {"=1 2", "缺少运算符"},
      {"=SUM(1 2)", "缺少逗号"},
      {"A1+1", "应以“=”开头"},
      {"=", "缺少运算对象"},
      {"=A1~", "无法识别“~”"},
      {"=设置!", "缺少单元格引用"},
  };
  for (const auto& c : cases) {
    try {
      parse_a1(c.text, {1, 1}, names);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.text << " -> " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("公式有误：", 0), 0u) << e.what();
    }
  }
  // R1C1 offsets that leave the sheet.
  EXPECT_THROW(parse_r1c1("=R[-1]C", {1, 1}, names), Error);
  EXPECT_THROW(parse_r1c1("=R0C1", {1, 1}, names), Error);
}

TEST_F(ParsePrint, DeepNestingIsRefusedNotACrash) {
  std::string deep = "=" + std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_THROW(parse_a1(deep, {1, 1}, names), Error);
  std::string minus = "=" + std::string(10000, '-') + "1";
  EXPECT_THROW(parse_a1(minus, {1, 1}, names), Error);
  std::string chain = "=1";
  for (int i = 0; i < 10000; ++i) chain += "+1";
  EXPECT_THROW(parse_a1(chain, {1, 1}, names), Error);
  // Ordinary nesting is fine.
  std::string ok = "=" + std::string(60, '(') + "1" + std::string(60, ')');
  FakeBook b;
  EXPECT_EQ(b.eval(ok, b.add_sheet("S")), Value(1.0));
}

TEST_F(ParsePrint, ReferencesThatLeaveTheSheetPrintAsRefError) {
  auto f = parse_a1("=A1+B2", {5, 5}, names);
  // The same formula shown at a cell above/left of its references' origin.
  EXPECT_EQ(to_a1(*f, {1, 1}, names), "=#REF!+#REF!");
}

}  // namespace
}  // namespace engine::formula
