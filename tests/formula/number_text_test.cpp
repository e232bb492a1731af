#include <gtest/gtest.h>

#include <cmath>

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
