#pragma once
// The confirmation shown after an upgrade of the library.

namespace startup {

class clsupdate {
 public:
  void update();
};

}  // namespace startup
