#pragma once
// The one-button analysis: every report switched on in the settings sheet, in a fixed
// order, each created by programmatic identifier and called by name.

namespace reports {

class clsOneBtnAnalyse {
 public:
  void OneBtnAnalyse();
};

}  // namespace reports
