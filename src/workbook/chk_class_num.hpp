#pragma once
// Keeps the class count (B9) and subject count (C9) in step with the lists.

namespace workbook {

class clsChkClassNum {
 public:
  // Recounts both lists and stores the counts; leaves the settings sheet active.
  void ChkClassNum();
};

}  // namespace workbook
