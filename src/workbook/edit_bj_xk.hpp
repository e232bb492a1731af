#pragma once
// The guarded edits of class names and subject names: a start command unlocks the
// names and shows a confirm button, the confirm command checks and applies them.

namespace workbook {

inline constexpr const char* kEditCopySheet = "temp";

class clsEditBjXk {
 public:
  void EditBJ();    // begins the class-name edit
  void EditBJok();  // checks every new class name, then renames the class sheets
  void EditXK();    // begins the subject-name edit
  void EditXKok();  // writes the subject names into every class sheet
};

}  // namespace workbook
