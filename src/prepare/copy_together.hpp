#pragma once
// The all-student table: every class sheet's students gathered into the working
// sheet `classes` with total, average and unit-wide rank.

#include <cstdint>

#include "host/host.hpp"

namespace prepare {

inline constexpr const char* kAllStudentSheet = "classes";
inline constexpr std::int32_t kAllStudentHeadingRow = 2;
inline constexpr std::int32_t kAllStudentFirstRow = 3;

class clsCopyTogether {
 public:
  // Builds `classes` and leaves it active with all cells selected. When no student
  // is collected the user is told and nothing is left behind.
  void copytogether();

  // The same, for the commands that go on with the table: false when there was no
  // student (the message has been shown, `classes` removed, the settings sheet
  // active), so the caller ends normally.
  bool collect();
};

}  // namespace prepare
