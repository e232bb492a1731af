#include "app/command_frame.hpp"

#include <functional>
#include <set>
#include <vector>

#include "app/class_registration.hpp"
#include "app/macro_table.hpp"
#include "app/suggest.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"
#include "startup/menu_layout.hpp"
#include "workbook/settings_buttons.hpp"

namespace app {

namespace {

struct Snapshot {
  bool screen_updating = true, display_alerts = true;
  std::set<std::string> sheets;
  std::set<std::string> protected_sheets;
  std::set<const host::Workbook*> workbooks;
};

Snapshot take_snapshot(host::Application& app) {
  Snapshot s;
  s.screen_updating = app.screen_updating();
  s.display_alerts = app.display_alerts();
  for (host::Workbook* wb : app.workbooks()) s.workbooks.insert(wb);
  try {
    host::Workbook& book = app.this_workbook();
    for (std::int32_t i = 1; i <= book.sheet_count(); ++i) {
      host::Sheet& sh = book.sheet(i);
      s.sheets.insert(sh.name());
      if (sh.is_protected()) s.protected_sheets.insert(sh.name());
    }
  } catch (const host::HostError&) {
    // No assistant workbook: nothing to restore but the settings.
  }
  return s;
}

bool edit_open(host::Workbook& book) {
  host::Sheet* settings = book.find_sheet("设置");
  if (!settings) return false;
  host::CommandButton* b = settings->button("CmdBtnchangeBJ");
  return b && b->visible();
}

// Best effort: a failure here must not hide the command's own failure.
void restore(host::Application& app, const Snapshot& before) {
  auto quietly = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const host::HostError&) {
    }
  };
  quietly([&] { app.clear_cut_copy_mode(); });
  // A report workbook the failed command left open is closed unsaved.
  quietly([&] {
    for (host::Workbook* wb : app.workbooks())
      if (!before.workbooks.count(wb)) quietly([&] { wb->close(); });
  });
  quietly([&] {
    host::Workbook& book = app.this_workbook();
    std::vector<std::string> doomed;
    for (const char* name : kWorkingSheets)
      if (!before.sheets.count(name) && book.find_sheet(name)) doomed.push_back(name);
    // The copy of the class names belongs to an open edit; only a copy made by a
    // start that never got the edit open is stray.
    if (!before.sheets.count("temp") && book.find_sheet("temp") && !edit_open(book))
      doomed.push_back("temp");
    app.set_display_alerts(false);
    for (const auto& name : doomed) {
      quietly([&] {
        host::Sheet& s = book.sheet(name);
        if (s.visibility() != host::Visibility::Visible)
          s.set_visibility(host::Visibility::Visible);
        s.remove();
      });
    }
    for (const auto& name : before.protected_sheets) {
      quietly([&] {
        host::Sheet* s = book.find_sheet(name);
        if (s && !s->is_protected()) s->protect(app.settings().protection_password, true);
      });
    }
    // Back to the assistant workbook when a report workbook was left active.
    quietly([&] {
      if (&app.active_workbook() != &book) book.sheet("设置").select();
    });
  });
  quietly([&] { app.set_display_alerts(before.display_alerts); });
  quietly([&] { app.set_screen_updating(before.screen_updating); });
}

const host::CommandBarControl* find_control(host::CommandBarControl& c, const std::string& item) {
  if (c.caption() == item || plain_caption(c.caption()) == plain_caption(item)) return &c;
  if (c.type() == startup::kControlPopup)
    for (int i = 1; i <= c.count(); ++i)
      if (auto* hit = find_control(c.control(i), item)) return hit;
  return nullptr;
}

const startup::MenuEntry* find_entry(const std::vector<startup::MenuEntry>& entries,
                                     const std::string& item) {
  for (const auto& e : entries) {
    if (e.caption == item || plain_caption(e.caption) == plain_caption(item)) return &e;
    if (auto* hit = find_entry(e.items, item)) return hit;
  }
  return nullptr;
}

// The OnAction of a menu caption: the installed menus first, else the menus the
// start-up would install.
std::optional<std::string> menu_action(host::Application& app, const std::string& item) {
  host::CommandBar& bar = app.menu_bar();
  for (int i = 1; i <= bar.count(); ++i) {
    host::CommandBarControl& top = bar.control(i);
    if (!top.temporary()) continue;
    if (auto* hit = find_control(top, item)) {
      if (hit->type() == startup::kControlPopup)
        throw ItemError("“" + host::quote_input(item) + "”是一个菜单，请选择其中的一项");
      return hit->on_action();
    }
  }
  if (auto* e = find_entry(startup::menus(), item)) {
    if (!e->items.empty())
      throw ItemError("“" + host::quote_input(item) + "”是一个菜单，请选择其中的一项");
    return e->on_action;
  }
  return std::nullopt;
}

void menu_captions(const std::vector<startup::MenuEntry>& entries, std::vector<std::string>& out) {
  for (const auto& e : entries) {
    if (e.items.empty()) out.push_back(plain_caption(e.caption));
    menu_captions(e.items, out);
  }
}

// A button of the built-in workbook that the sheet lacks (a program that does not keep
// buttons saved it): what runs the same command instead.
std::optional<std::string> missing_button_text(host::Sheet& sheet, const std::string& item) {
  for (const workbook::ButtonSpec& k : workbook::settings_buttons()) {
    if (!host::same_name(item, k.name) && item != k.caption) continue;
    if (sheet.button(k.name)) return std::nullopt;
    std::string call;
    if (const Macro* m = find_macro(k.macro))
      for (const auto& step : m->steps)
        if (step.kind == MacroStep::Kind::Call) call = step.prog_id + "." + step.method;
    return "工作表“" + sheet.name() + "”上没有按钮【" + k.caption + "】（" + k.name +
           "）。请改为运行宏 " + k.macro + (call.empty() ? "" : "（即 " + call + "）") +
           "，它执行同一个命令。";
  }
  return std::nullopt;
}

// The refusal of an item that is none, with the menu captions, macro names and buttons
// that come closest to it.
std::string unknown_item_text(host::Application& app, const std::string& item) {
  std::vector<std::string> names;
  menu_captions(startup::menus(), names);
  for (const auto& m : macros()) names.push_back(m.name);
  try {
    for (host::CommandButton* b : app.active_workbook().active_sheet().buttons())
      if (b->visible()) names.push_back(b->caption());
  } catch (const host::HostError&) {
  }
  std::string text = "没有这个菜单项、宏或按钮：" + item + "。";
  if (auto near = closest_names(item, names); !near.empty())
    text += "您要的是不是 " + quoted_choices(near) + "？";
  return text + kListItemsHint;
}

void run_named_macro(host::Application& app, const std::string& name) {
  const Macro* m = find_macro(name);
  if (!m) throw ItemError("工作簿中没有宏“" + host::quote_input(name) + "”");
  run_macro(app, *m);
}

void dispatch(host::Application& app, const std::string& item) {
  if (find_macro(item)) return run_named_macro(app, item);
  // "scorvane.Class.Method"
  std::string prefix = std::string(host::kLibraryName) + ".";
  if (item.size() > prefix.size() && host::same_name(item.substr(0, prefix.size()), prefix)) {
    std::string::size_type dot = item.rfind('.');
    if (dot == prefix.size() - 1)
      throw ItemError("请写出类名和方法名，例如 scorvane.clsMenu.AboutReg");
    std::string prog_id = item.substr(0, dot), method = item.substr(dot + 1);
    if (!host::ClassTable::instance().find(prog_id)) throw ItemError("没有注册的类：" + prog_id);
    auto object = host::create_object(prog_id);
    std::vector<host::Variant> none;
    object->invoke(method, none);
    return;
  }
  if (auto action = menu_action(app, item)) return run_named_macro(app, *action);
  // A command button of the active sheet, by name or caption.
  host::Sheet& active = app.active_workbook().active_sheet();
  for (host::CommandButton* b : active.buttons()) {
    if (!host::same_name(b->name(), item) && b->caption() != item) continue;
    if (!b->visible()) throw ItemError("按钮“" + b->caption() + "”现在没有显示，不能单击");
    return run_named_macro(app, b->macro());
  }
  if (auto missing = missing_button_text(active, item)) throw ItemError(*missing);
  throw ItemError(unknown_item_text(app, item));
}

}  // namespace

std::string plain_caption(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '(' && i + 3 < caption.size() + 0 && caption[i + 1] == '&' &&
        caption[i + 3] == ')') {
      i += 3;
      continue;
    }
    if (caption[i] == '&') continue;
    out.push_back(caption[i]);
  }
  return out;
}

void run_item(host::Application& app, const std::string& item) {
  register_classes();
  host::ItemRun run;
  Snapshot before = take_snapshot(app);
  // Report files are finished in the background while the command runs; it has
  // succeeded only once every one is written.
  struct BackgroundSaves {
    host::Application& app;
    bool open = true;
    void end() {
      open = false;
      app.end_background_saves();
    }
    ~BackgroundSaves() {
      if (!open) return;
      try {
        app.end_background_saves();
      } catch (const host::HostError&) {
        // The command's own failure is the one to report.
      }
    }
  } saves{app};
  app.begin_background_saves();
  try {
    dispatch(app, item);
    saves.end();
  } catch (const host::HostError&) {
    restore(app, before);
    throw;
  }
}

}  // namespace app
