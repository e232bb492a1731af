#pragma once
// The top-student cross analysis: every top student of the unit with his scores and
// their gaps to the best and to the rounded average of the top students, and the same
// students sorted by class as slips, each under a heading row of his own.

namespace reports {

class clsRptBtrContrast {
 public:
  void RptBtrContrast();
};

}  // namespace reports
