#include "app/command_frame.hpp"

#include <functional>
#include <set>
#include <vector>

#include "app/class_registration.hpp"
#include "app/macro_table.hpp"
#include "host/automation.hpp"
#include "startup/menu_layout.hpp"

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

void run_named_macro(host::Application& app, const std::string& name) {
  const Macro* m = find_macro(name);
  if (!m) throw ItemError("工作簿中没有宏“" + host::quote_input(name) + "”");
  if (std::string step = pending_step(*m); !step.empty()) {
    std::string::size_type dot = step.rfind('.');
    std::string cls = step.substr(0, dot).substr(std::string(host::kLibraryName).size() + 1);
    app.ui().message_box(pending_message(cls, step.substr(dot + 1)),
                         host::mb::kOkOnly | host::mb::kInformation, "");
    return;
  }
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
  throw ItemError("没有这个菜单项、宏或按钮：" + item);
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
  Snapshot before = take_snapshot(app);
  try {
    dispatch(app, item);
  } catch (const host::HostError&) {
    restore(app, before);
    throw;
  }
}

}  // namespace app
