#pragma once
// Menus and toolbars: the menu bar with popups and buttons, and the built-in bars.

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class ControlType { Button = 1, Popup = 10 };

struct Control {
  ControlType type = ControlType::Button;
  std::string caption;
  std::string on_action;
  bool begin_group = false;
  bool temporary = false;
  bool enabled = true;
  bool built_in = false;
  std::vector<std::unique_ptr<Control>> controls;  // a popup's items

  Control& add(ControlType t, bool temporary_control);
};

struct CommandBar {
  std::string name;
  std::vector<std::unique_ptr<Control>> controls;
  Control& add(ControlType t, bool temporary_control);
  Control& control(std::size_t index_1based);  // throws Error when out of range
};

}  // namespace engine
