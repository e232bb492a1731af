#pragma once
// Moving the scores keyed into the master grade sheet `成绩表` into the class sheets,
// and emptying the class sheets.

namespace prepare {

class clsImportGrade {
 public:
  // Asks first (the safe answer keeps everything), then empties the names and scores
  // of every class sheet.
  void ClearGrade();
  // Checks `成绩表` and every class name in it, empties the class sheets, sorts
  // `成绩表` by class and writes each class's names and scores, as values, into its
  // class sheet from B2; then offers to bring the settings' student counts in line.
  void ImportGrade();
};

}  // namespace prepare
