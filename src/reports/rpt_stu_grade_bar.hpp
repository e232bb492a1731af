#pragma once
// The student grade slips: one workbook with a heading line above every student's
// line, by class, so the printed sheet can be cut into slips.

namespace reports {

class clsRptStuGradeBar {
 public:
  void RptStuGradeBar();
};

}  // namespace reports
