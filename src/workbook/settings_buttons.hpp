#pragma once
// The command buttons of the settings sheet, and their repair after another
// spreadsheet program re-saved the workbook (some keep a form button's caption and
// state but not its name or macro).

#include <span>

#include "host/host.hpp"

namespace workbook {

struct ButtonSpec {
  const char* name;
  const char* caption;
  const char* macro;
  bool visible;  // as the template creates it
};

// In the order the template places them.
std::span<const ButtonSpec> settings_buttons();

// A button carrying one of these captions but none of these names takes back its
// name and macro; one that kept its name but lost its macro takes back the macro.
// Returns how many buttons were repaired.
int restore_settings_buttons(host::Sheet& settings);

}  // namespace workbook
