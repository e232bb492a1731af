#pragma once
// The demo school at its smallest useful size (three classes of twelve, three subjects),
// for tests that want `scorvane demo`'s whole workbook. Header only.

#include <string>

#include "app/demo_command.hpp"

namespace testing_support {

inline app::DemoCommandOptions small_demo(const std::string& dir) {
  app::DemoCommandOptions o;
  o.dir = dir;
  o.school.classes = 3;
  o.school.students = 12;
  o.school.subjects = {"语文", "数学", "英语"};
  return o;
}

}  // namespace testing_support
