#pragma once
// The menus the start-up installed, as text.

#include <iosfwd>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace app {

// One line per installed control, indented two spaces a level: the caption, then
// the OnAction macro (a submenu shows "▸"), then "〔分隔线〕" when a separator goes
// before it.
void print_menu_bar(host::Application& app, std::ostream& out);

// A path to a menu item for the terminal session: "B3.1" is the first item of the
// third entry of the menu whose accelerator is B.
struct MenuChoice {
  std::string path;
  std::string caption;
  std::string on_action;  // empty for a submenu
  int level = 0;
  bool begin_group = false;
};
std::vector<MenuChoice> menu_choices(host::Application& app);

}  // namespace app
