#pragma once
// Running one menu item the way the host runs a macro, with the clean-up a failed
// command needs so that the next one is not blocked.

#include <stdexcept>
#include <string>

#include "host/host.hpp"

namespace app {

// An item that names nothing runnable (unknown, a submenu, a hidden button).
// The end of the unknown-item message: where the command line lists every item.
inline constexpr const char* kListItemsHint = "（scorvane menu 文件名 列出全部菜单项和宏名）";

class ItemError : public std::runtime_error {
 public:
  explicit ItemError(const std::string& what) : std::runtime_error(what) {}
};

// The working sheets a command may leave behind when it fails.
inline constexpr const char* kWorkingSheets[] = {
    "classes",       "oneclass",         "rptclass", "综合分析 (2)",
    "lastgrade (2)", "historygrade (2)", "report"};

// Runs `item`: an OnAction macro name, "scorvane.Class.Method", a menu caption (with
// or without its accelerator) or a visible command button of the active sheet (name
// or caption). A command not built yet says so and changes nothing.
// On a host failure: screen updating and alerts go back to what they were, the
// working sheets this item created are removed, sheets it left unprotected are
// protected again, and the HostError is rethrown. ItemError when nothing matches.
void run_item(host::Application& app, const std::string& item);

// "分析报表(&B)" -> "分析报表"; "关于..." stays.
std::string plain_caption(const std::string& caption);

}  // namespace app
