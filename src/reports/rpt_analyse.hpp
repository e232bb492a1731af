#pragma once
// The comprehensive analysis (every subject of the analysis template frozen into the
// result sheet `report`), and the two reports made from it: the unit analysis (the
// whole result sheet in one workbook) and the class analysis (one workbook per class
// with that class's row of every subject).

namespace reports {

class clsRptAnalyse {
 public:
  void RptAnalyseAll();
  void RptAnalyseSchool();
  void RptAnalyseClass();
};

}  // namespace reports
