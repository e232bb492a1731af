// Sheet names the files can hold: what the writer cannot store as typed is refused.

#include <gtest/gtest.h>

#include "engine/workbook.hpp"

namespace {

TEST(SheetNames, CharactersNoFileCanHoldAreRefused) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"高一(1)班", true},
      {"a&b<c>\"d", true},
      {"_x0041_", true},
      {"a\x01"
       "b",
       false},
      {"tab\there", false},
      {"x\xEF\xBF\xBE", false},
      {"x\xEF\xBF\xBF", false},
      {"x\xEF\xBF\xBD", true},
      {"a/b", false},
      {std::string(32, 'a'), false},
      {"", false},
      {"'q", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::sheet_name_problem(c.name).empty(), c.ok) << c.name;
}

}  // namespace
