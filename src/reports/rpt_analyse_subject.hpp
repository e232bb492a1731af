#pragma once
// The subject analysis: one workbook per subject comparing the classes, the analysis
// template computed for that subject and frozen to values, with a column chart of
// the class averages.

namespace reports {

class clsRptAnalyseSubject {
 public:
  void RptAnalyseSubject();
};

}  // namespace reports
