#pragma once
// From one exam to the next: the snapshot of the last exam (`lastgrade`, very hidden
// in the assistant workbook), its export, and the tracking report of every student's
// change since then, per class with up and down counts, and the parents' slips.

namespace tracking {

class clsRptDynamicTrack {
 public:
  void SaveToLastGrade();
  void ExportLastGrade();
  void RptDynamicTrack();
};

}  // namespace tracking
