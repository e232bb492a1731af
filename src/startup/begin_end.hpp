#pragma once
// The two ends of a session with the assistant workbook: start-up installs the menus
// and adapts the host; shut-down restores the host and ends it.

namespace startup {

class clsBeginEnd {
 public:
  void BeginBl();
  void EndBl();
};

}  // namespace startup
