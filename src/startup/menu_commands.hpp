#pragma once
// The small commands of the tools menu: the score check, the about box and an empty
// command.

namespace startup {

class clsMenu {
 public:
  void AboutReg();  // shows the about box
  void mymenu1();   // marks every non-numeric score red and reports each one
  void mymenu2();   // does nothing
};

}  // namespace startup
