#pragma once
// Exam numbers: a random seating order over the exam rooms in which neighbours come
// from different classes, the master grade sheet `成绩表`, and three files in the
// report folder (examinee cross-reference, grade entry form, desk labels).

namespace prepare {

inline constexpr const char* kExamineeSheet = "考号";
inline constexpr const char* kRoomSheet = "考室";
inline constexpr const char* kMasterGradeSheet = "成绩表";

class clsRptTestNo {
 public:
  void TestNo();
};

}  // namespace prepare
