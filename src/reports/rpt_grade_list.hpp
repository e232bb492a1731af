#pragma once
// The class grade report: one printable workbook per class with running number,
// class rank and unit-wide rank.

namespace reports {

inline constexpr const char* kOneClassSheet = "oneclass";

class clsRptGradeList {
 public:
  void RptGradeList();
};

}  // namespace reports
