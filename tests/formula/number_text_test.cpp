#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/number_text.hpp"

namespace engine {
namespace {

TEST(NumberText, GeneralFormat) {
  const std::pair<double, const char*> cases[] = {
      {0.1 + 0.2, "0.3"},
      {1e15, "1E+15"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {1e-10, "1E-10"},
      {-0.0, "0"},
      {0, "0"},
      {100, "100"},
      {2.5, "2.5"},
      {-0.5, "-0.5"},
      {1.0 / 3, "0.333333333333333"},
      {999999999999999, "999999999999999"},
      {999999999999999.9, "1E+15"},
      {1e-9, "0.000000001"},
      {1.5e-12, "1.5E-12"},
      {-1234.5678, "-1234.5678"},
      {1e100, "1E+100"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(format_general(x), text) << x;
}

// Between 1E-4 and 1E+15 the general format is C's "%.15G": 15 significant digits
// rounded from the binary value, trailing zeros dropped. Whole numbers, scores with one
// decimal and arbitrary fractions of every size in that range must agree with it.
TEST(NumberText, GeneralFormatAgreesWithPrintfInItsFixedRange) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const double scale = std::pow(10.0, std::floor(unit(rng) * 19) - 4);
    double x = unit(rng) * scale;
    if (i % 3 == 0) x = std::round(x);
    if (i % 3 == 1) x = std::round(x * 10) / 10;
    if (i % 2) x = -x;
    if (std::fabs(x) < 1e-4 || std::fabs(x) >= 1e15 || x == 0) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", x);
    ASSERT_EQ(format_general(x), buf) << i;
  }
}

// Formula comparison, rounding and number formats read a number's 15 digits from this
// form: it must be printf's "%.14e" exactly, halfway cases and extremes included.
TEST(NumberText, ScientificDigitsArePrintfsForm) {
  std::vector<double> xs = {2.675,
                            0.125,
                            1.0 / 3,
                            -0.5,
                            1e-300,
                            4.9e-324,
                            1.7976931348623157e308,
                            9.999999999999995,
                            0.1 + 0.2,
                            -123456.789,
                            1e15,
                            5e-5};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 20000; ++i) xs.push_back(unit(rng) * std::pow(10.0, i % 40 - 20));
  for (double x : xs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    ASSERT_EQ(cell_text::scientific_digits(x).view(), buf) << x;
  }
}

TEST(NumberText, ParseNumber) {
  const std::pair<const char*, double> good[] = {
      {"3", 3},
      {" 42 ", 42},
      {"-1.5", -1.5},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"1.5E3", 1500},
      {"1e-2", 0.01},
      {"50%", 0.5},
      {"1,234", 1234},
      {"1,234,567.25", 1234567.25},
  };
  for (const auto& [text, x] : good) {
    auto v = parse_number(text);
    ASSERT_TRUE(v) << text;
    EXPECT_DOUBLE_EQ(*v, x) << text;
  }
  const char* bad[] = {"",    "  ",  "abc", "1,23",  "12,3456", ",123", "1e", "1.2.3",
                       "--1", "inf", "nan", "1e999", "0x10",    "1 2",  "%"};
  for (const char* text : bad) EXPECT_FALSE(parse_number(text)) << text;
}

}  // namespace
}  // namespace engine
