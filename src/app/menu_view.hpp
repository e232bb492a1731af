#pragma once
// The menus the start-up installed, as text.

#include <iosfwd>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace app {

// One line per installed control, indented two spaces a level: "〔分隔线〕" when a
// separator stands before the control, the caption as shown_caption gives it, then the
// OnAction macro (a submenu shows "▸").
void print_menu_bar(host::Application& app, std::ostream& out);

// "分析报表(&B)" as a menu shows it, "分析报表(B)"; with `underline` the accelerator
// letter is underlined on a terminal.
std::string shown_caption(const std::string& caption, bool underline);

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
