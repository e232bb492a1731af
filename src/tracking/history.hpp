#pragma once
// The exam history store (`historygrade`, very hidden in the assistant workbook): each
// saved exam appended as one block of records, its export, the removal of one exam by
// name, clearing, and the report of every student's results across the stored exams.

namespace tracking {

inline constexpr const char* kHistoryCopySheet = "historygrade (2)";

class clsHistory {
 public:
  void SaveHistory();
  void ExportHistory();
  void StuHistory();
  void ClearHistory();
  void DelOneGrade();
};

}  // namespace tracking
