#include "startup/begin_end.hpp"

#include <cmath>

#include "host/attach.hpp"
#include "startup/menu_layout.hpp"
#include "workbook/model.hpp"
#include "workbook/settings_buttons.hpp"

namespace startup {

namespace {

constexpr int kServicePackBuild = 8169;

struct DisabledControl {
  const char* bar;
  int index;
};
// Positions as in host version 11.0.
constexpr DisabledControl kDisabled[] = {{"Format", 4}, {"Tools", 9}, {"Tools", 14}};

void check_version(host::Application& app) {
  if (app.version() == "11.0") {
    if (app.build() < kServicePackBuild) {
      app.ui().message_box(
          "您的 Microsoft Office 2003 没有安装 SP3 补丁包，这会造成本程序运行异常。请务必安装 "
          "Office 2003 "
          "SP3 补丁包，有关详情请见《常见问题.doc》。",
          host::mb::kOkOnly | host::mb::kExclamation, "没有升级到 Office 2003 SP3");
    }
  } else {
    app.ui().message_box(
        "您的 Microsoft Office 版本不支持，请使用 Microsoft Office 2003 (SP3) 版本。",
        host::mb::kOkOnly | host::mb::kCritical, "Office 版本不支持");
  }
}

void add_items(host::CommandBarControl& popup, const std::vector<MenuEntry>& items) {
  for (const auto& e : items) {
    bool sub = !e.items.empty();
    host::CommandBarControl& c = popup.add(sub ? kControlPopup : kControlButton, true);
    c.set_caption(e.caption);
    if (!sub) c.set_on_action(e.on_action);
    if (e.begin_group) c.set_begin_group(true);
    if (sub) add_items(c, e.items);
  }
}

void set_controls_enabled(host::Application& app, bool enabled) {
  for (const auto& d : kDisabled) app.command_bar(d.bar).control(d.index).set_enabled(enabled);
}

}  // namespace

void clsBeginEnd::BeginBl() {
  host::Application& app = host::attach();
  check_version(app);
  set_controls_enabled(app, false);
  app.set_caption("岚舟设计室");
  workbook::Model m(app);
  host::Sheet& s = m.settings();
  s.select();
  m.unprotect(s);
  // Another program's re-save may have kept the buttons without their names.
  workbook::restore_settings_buttons(s);
  s.set_value(workbook::cell::kScopeWord.row, workbook::cell::kScopeWord.col,
              app.settings().scope_word);
  s.set_value(workbook::cell::kSavedSheetCount.row, workbook::cell::kSavedSheetCount.col,
              app.sheets_in_new_workbook());
  app.set_sheets_in_new_workbook(1);
  m.protect(s);
  host::CommandBar& bar = app.menu_bar();
  for (const auto& menu : menus()) {
    host::CommandBarControl& popup = bar.add(kControlPopup, true);
    popup.set_caption(menu.caption);
    if (menu.begin_group) popup.set_begin_group(true);
    add_items(popup, menu.items);
  }
}

void clsBeginEnd::EndBl() {
  host::Application& app = host::attach();
  host::Sheet& settings = app.this_workbook().sheet(workbook::kSettingsSheet);
  // A saved count the host cannot take (blank, damaged) falls back to the host's own
  // default rather than ending the shut-down half-way.
  double saved =
      settings.value(workbook::cell::kSavedSheetCount.row, workbook::cell::kSavedSheetCount.col)
          .as_number();
  int count = std::isfinite(saved) && saved >= 1 && saved <= 255 ? static_cast<int>(saved) : 3;
  app.set_sheets_in_new_workbook(count);
  app.this_workbook().set_saved(true);
  set_controls_enabled(app, true);
  app.quit();
}

}  // namespace startup
