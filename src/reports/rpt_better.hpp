#pragma once
// The top-student report: the roster of the unit's top students, each labelled by
// the band of the first limit he reaches, and below it the band statistics (bands
// down, classes across, counts with totals), in one workbook.

namespace reports {

class clsRptBetter {
 public:
  void RptBetter();
};

}  // namespace reports
