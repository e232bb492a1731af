#pragma once
// The two menus the start-up appends to the host's menu bar.

#include <string>
#include <vector>

namespace startup {

inline constexpr int kControlButton = 1;
inline constexpr int kControlPopup = 10;

struct MenuEntry {
  std::string caption;
  std::string on_action;  // empty for a submenu
  bool begin_group = false;
  std::vector<MenuEntry> items;  // a submenu's items
};

// "分析报表(&B)" and "岚舟工具(&L)", each a popup with its items in order.
const std::vector<MenuEntry>& menus();

}  // namespace startup
