#include "engine/number_format.hpp"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

struct FormatCase {
  double value;
  const char* code;
  const char* expected;
};

void expect_cases(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c) {
    EXPECT_EQ(format_value(Value(c->value), c->code), c->expected)
        << "value " << c->value << " code " << c->code;
  }
}

TEST(NumberFormat, GeneralCodes) {
  EXPECT_TRUE(is_general_format(""));
  EXPECT_TRUE(is_general_format("General"));
  EXPECT_TRUE(is_general_format("general"));
  EXPECT_TRUE(is_general_format("G/通用格式"));
  EXPECT_FALSE(is_general_format("0"));
  EXPECT_FALSE(is_general_format("General;-General"));
  const FormatCase cases[] = {
      {3, "General", "3"},
      {0.5, "G/通用格式", "0.5"},
      {1234.5, "", "1234.5"},
      {-2.25, "[Red]General", "-2.25"},
      {-2.25, "General;(General)", "(2.25)"},
      {12, "[DBNum1][$-804]G/通用格式", "十二"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, FixedDecimalsAndGrouping) {
  const FormatCase cases[] = {
      {2.675, "0.00", "2.68"},  // rounds the decimal value, not the binary one
      {1.005, "0.00", "1.01"},
      {-2.5, "0", "-3"},  // half away from zero
      {2.5, "0", "3"},
      {0.04, "0.0", "0.0"},
      {0.05, "0.0", "0.1"},
      {99.96, "0.0", "100.0"},
      {7, "0.00", "7.00"},
      {1234.5, "#,##0", "1,235"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {999.5, "#,##0", "1,000"},
      {0, "#,##0", "0"},
      {123, "#,##0", "123"},
      {5, "0,000", "0,005"},
      {0.5, "#.00", ".50"},
      {12.5, "#", "13"},
      {0, "#", ""},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0#", "1.25"},
      {1.5, "0.0?", "1.5 "},
      {5, "000", "005"},
      {5551234, "000-0000", "555-1234"},
      {1234567, "#,##0,", "1,235"},  // trailing comma scales by a thousand
      {1234567, "0.0,,", "1.2"},
      {123456789012345678.0, "#,##0", "123,456,789,012,346,000"},  // 15 digits kept
      {1e20, "0", "100000000000000000000"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, PercentScientificAndLiterals) {
  const FormatCase cases[] = {
      {0.256, "0%", "26%"},
      {1, "0%", "100%"},
      {0.2555, "0.0%", "25.6%"},
      {0.12345, "0.00%", "12.35%"},
      {-0.005, "0.00%", "-0.50%"},
      {12345, "0.00E+00", "1.23E+04"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {-12345, "0.00E+00", "-1.23E+04"},
      {9.999, "0.00E+00", "1.00E+01"},  // carry moves the exponent
      {0, "0.00E+00", "0.00E+00"},
      {1234567, "0.0E-0", "1.2E6"},
      {12345, "##0.0E+0", "12.3E+3"},
      {12345, ".00E+00", ".12E+05"},
      {1.5, "# ?/?", "1 1/2"},
      {-1.25, "# ?/?", "-1 1/4"},
      {1.5, "?/?", "3/2"},
      {3.14159,
       "# ??"
       "?/???",
       "3  16/113"},  // split: "??/" would be a trigraph
      {0.3, "# ?/4", " 1/4"},
      {2.99, "# ?/4", "3    "},  // rounds to a whole number: fraction left blank
      {0.1, "?/??", "1/10"},
      {85.5, "0.0\"分\"", "85.5分"},
      {-3, "0.0\"分\"", "-3.0分"},
      {85, "0\\分", "85分"},
      {3, "\"第\"0\"名\"", "第3名"},
      {3, "\\$0.00", "$3.00"},
      {1234.5, "[$¥-804]#,##0.00", "¥1,234.50"},
      {12, "0\" 人\"", "12 人"},
      {2, "0_)", "2 "},
      {2, "**0", "2"},
      {7, "\"优秀\"", "优秀"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, Sections) {
  const FormatCase cases[] = {
      {5, "0.00;(0.00)", "5.00"},
      {-5, "0.00;(0.00)", "(5.00)"},
      {0, "0.00;(0.00)", "0.00"},
      {-3, "0;-0;\"零\"", "-3"},
      {0, "0;-0;\"零\"", "零"},
      {-1.5, "[Red]0.00;[Blue]-0.00", "-1.50"},
      {-1.5, "0.00;[红色]0.00", "1.50"},
      {1234, "#,##0.00_);[Red](#,##0.00)", "1,234.00 "},
      {-1234, "#,##0.00_);[Red](#,##0.00)", "(1,234.00)"},
      {-5, "0;;", ""},
      {0, "0;-0;;@", ""},
      {1234.5, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " 1,234.50 "},
      {-1234.5, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " -1,234.50 "},
      {0, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " -   "},
      // Grades by explicit conditions.
      {95, "[>=90]\"优秀\";[>=60]\"及格\";\"不及格\"", "优秀"},
      {60, "[>=90]\"优秀\";[>=60]\"及格\";\"不及格\"", "及格"},
      {59.5, "[>=90]\"优秀\";[>=60]\"及格\";\"不及格\"", "不及格"},
      {150, "[>100]\"超出\";0.0", "超出"},
      {-2, "[>100]\"超出\";0.0", "-2.0"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, DatesAndTimes) {
  const FormatCase cases[] = {
      {45292, "yyyy-mm-dd", "2024-01-01"},
      {45306, "yyyy/m/d", "2024/1/15"},
      {45306, "m/d/yyyy", "1/15/2024"},
      {45306, "yyyy\"年\"m\"月\"d\"日\"", "2024年1月15日"},
      {45306, "yyyy.mm.dd", "2024.01.15"},
      {45306, "yy-m-d", "24-1-15"},
      {45306, "[$-804]yyyy\"年\"m\"月\"d\"日\" aaaa", "2024年1月15日 星期一"},
      {45306, "[$-F800]dddd, mmmm dd, yyyy", "Monday, January 15, 2024"},
      {45306, "ddd mmm d", "Mon Jan 15"},
      {45351, "yyyy-mm-dd", "2024-02-29"},
      {1, "yyyy-mm-dd", "1900-01-01"},
      {59, "yyyy-mm-dd", "1900-02-28"},
      {60, "yyyy-mm-dd", "1900-02-29"},  // the serial calendar's leap day
      {61, "yyyy-mm-dd", "1900-03-01"},
      {0, "yyyy-m-d", "1900-1-0"},
      {2958465, "yyyy-mm-dd", "9999-12-31"},
      {0.5, "h:mm", "12:00"},
      {45306.75, "yyyy-mm-dd hh:mm:ss", "2024-01-15 18:00:00"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {0, "h:mm AM/PM", "12:00 AM"},
      {0.75, "[$-F400]h:mm:ss AM/PM", "6:00:00 PM"},
      {0.75, "上午/下午h\"时\"mm\"分\"", "下午6时00分"},
      {(10 * 3600 + 29 * 60 + 40) / 86400.0, "h:mm", "10:29"},  // minutes not rounded up
      {(5 * 60 + 7) / 86400.0, "mm:ss", "05:07"},
      {0.99999999, "hh:mm:ss", "00:00:00"},  // rounds to the next whole second
      {0.99999999, "yyyy-mm-dd hh:mm", "1900-01-01 00:00"},
      {0.5 + 1.234 / 86400, "hh:mm:ss.00", "12:00:01.23"},
      {1.5, "[h]:mm", "36:00"},
      {1.5, "[mm]:ss", "2160:00"},
      {-1, "yyyy-mm-dd", "########"},
  };
  expect_cases(std::begin(cases), std::end(cases));
}

TEST(NumberFormat, NonNumericValues) {
  EXPECT_EQ(format_value(Value("abc"), "0.00"), "abc");
  EXPECT_EQ(format_value(Value("abc"), "@"), "abc");
  EXPECT_EQ(format_value(Value("高一(2)班"), "0;-0;0;\"班级:\"@"), "班级:高一(2)班");
  EXPECT_EQ(format_value(Value("张三"), "\"姓名:\"@"), "姓名:张三");
  EXPECT_EQ(format_value(Value("张三"), "0;-0;0;\"无\""), "无");
  EXPECT_EQ(format_value(Value("abc"), "yyyy-mm-dd;@"), "abc");
  EXPECT_EQ(format_value(Value(3.5), "@"), "3.5");  // numbers under text format: General
  EXPECT_EQ(format_value(Value(3.5), "\"姓名:\"@"), "3.5");
  EXPECT_EQ(format_value(Value::boolean(true), "0.00"), "TRUE");
  EXPECT_EQ(format_value(Value::boolean(false), "General"), "FALSE");
  EXPECT_EQ(format_value(Value::error(ErrorCode::Div0), "0.00"), "#DIV/0!");
  EXPECT_EQ(format_value(Value::error(ErrorCode::NA), "@"), "#N/A");
  EXPECT_EQ(format_value(Value(), "0.00"), "");
}

TEST(NumberFormat, TextFunction) {
  EXPECT_EQ(format_number(3.14159, "0.00"), "3.14");
  EXPECT_EQ(format_number(0.256, "0.0%"), "25.6%");
  EXPECT_EQ(format_number(45306, "yyyy年m月d日"), "2024年1月15日");
  EXPECT_EQ(format_number(42, "General"), "42");
  EXPECT_EQ(format_number(42, "@"), "42");
  EXPECT_EQ(format_number(42, ""), "");  // an empty code gives empty text
}

// Chinese numerals: whole numbers in words with their units, dates with the year digit
// by digit and the other parts in words, decimals and padded codes digit by digit.
TEST(NumberFormat, ChineseNumerals) {
  const FormatCase cases[] = {
      {12, "[DBNum1][$-804]G/通用格式", "十二"},
      {20, "[DBNum1]General", "二十"},
      {105, "[DBNum1]G/通用格式", "一百零五"},
      {1010, "[DBNum1]G/通用格式", "一千零一十"},
      {100000, "[DBNum1]G/通用格式", "十万"},
      {200300000, "[DBNum1]G/通用格式", "二亿零三十万"},
      {-3.5, "[DBNum1]G/通用格式", "-三.五"},
      {0, "[DBNum1]G/通用格式", "〇"},
      {1234, "[DBNum2]G/通用格式", "壹仟贰佰叁拾肆"},
      {1005, "[DBNum2]G/通用格式", "壹仟零伍"},
      {45, "[DBNum1]0", "四十五"},
      {2024, "[DBNum1]0000", "二千零二十四"},
      {3.25, "[DBNum1]0.00", "三.二五"},
      {45651, "[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", "二〇二四年十二月二十五日"},
      {45352.75, "[DBNum1]h\"时\"mm\"分\"", "十八时〇分"},
      {12, "[DBNum3]0", "１２"},
  };
  expect_cases(std::begin(cases), std::end(cases));
  EXPECT_EQ(format_number(45352, "[DBNum1]yyyy年m月"), "二〇二四年三月");
  EXPECT_EQ(format_value(Value("甲"), "[DBNum1]@"), "甲");
}

TEST(NumberFormat, MalformedCodesDoNotBreak) {
  // Unterminated quotes and brackets, lone escapes: something sensible, no crash.
  EXPECT_EQ(format_value(Value(5), "0\"分"), "5分");
  EXPECT_EQ(format_value(Value(5), "[Red"), "");
  EXPECT_EQ(format_value(Value(5), "0\\"), "5");
  EXPECT_EQ(format_value(Value(5), "0_"), "5 ");
  EXPECT_EQ(format_value(Value(5), ";;;"), "");
  EXPECT_EQ(format_value(Value(-5), ";;;"), "");
  EXPECT_EQ(format_value(Value("x"), ";;;"), "");
}

}  // namespace
}  // namespace engine
