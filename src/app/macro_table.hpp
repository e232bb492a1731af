#pragma once
// The assistant workbook's macros: each OnAction name (menu items and sheet
// buttons) and what it runs.

#include <functional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace app {

struct MacroStep {
  enum class Kind { Call, DropSheet, Builtin };
  Kind kind = Kind::Call;
  std::string prog_id;  // Call: "scorvane.clsRptGradeList"
  std::string method;   // Call: "RptGradeList"; DropSheet: the sheet name
  std::function<void(host::Application&)> builtin;
};

struct Macro {
  std::string name;     // "toclass"
  std::string purpose;  // what the user gets, for listings
  std::vector<MacroStep> steps;
};

const std::vector<Macro>& macros();
const Macro* find_macro(const std::string& name);  // any letter case

// Whether the macro `name` (any letter case) only writes files and leaves the assistant
// workbook as it found it, whatever the answers to its questions: working sheets come and
// go, nothing else of the workbook changes, and it never saves it. A host may then run it
// on a copy of the workbook.
bool leaves_assistant_unchanged(const std::string& name);

// Runs the steps in order; a class created once serves the later steps of the same
// macro. HostError from a step ends the macro.
void run_macro(host::Application& app, const Macro& m);

}  // namespace app
