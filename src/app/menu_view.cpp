#include "app/menu_view.hpp"

#include <ostream>

#include "startup/menu_layout.hpp"

namespace app {

namespace {

void print_control(host::CommandBarControl& c, int level, std::ostream& out) {
  out << std::string(static_cast<std::size_t>(level) * 2, ' ');
  if (c.begin_group()) out << "〔分隔线〕";
  out << shown_caption(c.caption(), false);
  if (c.type() == startup::kControlPopup) {
    out << "  ▸";
  } else {
    out << "  → " << c.on_action();
  }
  out << "\n";
  if (c.type() == startup::kControlPopup)
    for (int i = 1; i <= c.count(); ++i) print_control(c.control(i), level + 1, out);
}

std::string accelerator(const std::string& caption) {
  std::size_t amp = caption.find('&');
  if (amp == std::string::npos || amp + 1 >= caption.size()) return "";
  return caption.substr(amp + 1, 1);
}

void collect(host::CommandBarControl& c, const std::string& path, int level,
             std::vector<MenuChoice>& out) {
  bool popup = c.type() == startup::kControlPopup;
  out.push_back({path, c.caption(), popup ? "" : c.on_action(), level, c.begin_group()});
  if (!popup) return;
  for (int i = 1; i <= c.count(); ++i) {
    std::string sep = level == 0 ? "" : ".";
    collect(c.control(i), path + sep + std::to_string(i), level + 1, out);
  }
}

}  // namespace

std::string shown_caption(const std::string& caption, bool underline) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      if (underline) out += "\033[4m";
      out.push_back(caption[++i]);
      if (underline) out += "\033[0m";
      continue;
    }
    out.push_back(caption[i]);
  }
  return out;
}

void print_menu_bar(host::Application& app, std::ostream& out) {
  host::CommandBar& bar = app.menu_bar();
  for (int i = 1; i <= bar.count(); ++i) {
    host::CommandBarControl& c = bar.control(i);
    if (c.temporary()) print_control(c, 0, out);
  }
}

std::vector<MenuChoice> menu_choices(host::Application& app) {
  std::vector<MenuChoice> out;
  host::CommandBar& bar = app.menu_bar();
  int unnamed = 0;
  for (int i = 1; i <= bar.count(); ++i) {
    host::CommandBarControl& c = bar.control(i);
    if (!c.temporary()) continue;
    std::string key = accelerator(c.caption());
    if (key.empty()) key = std::string(1, 'M').append(std::to_string(++unnamed));
    // A menu installed twice gets a second key.
    for (const auto& m : out)
      if (m.level == 0 && m.path == key) key += std::to_string(i);
    collect(c, key, 0, out);
  }
  return out;
}

}  // namespace app
