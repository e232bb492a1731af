#include "app/shell.hpp"

#include <unistd.h>

#include <iostream>

#include "app/cell_input.hpp"
#include "app/command_frame.hpp"
#include "app/menu_view.hpp"
#include "app/terminal_ui.hpp"
#include "app/workbook_session.hpp"
#include "host/automation.hpp"

namespace app {

namespace {

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

void show_menus(const std::vector<MenuChoice>& choices, std::ostream& out, bool colour) {
  out << "菜单栏：\n";
  for (const auto& c : choices) {
    std::string indent(static_cast<std::size_t>(c.level) * 3, ' ');
    if (c.begin_group && c.level > 0) out << indent << "  ──────────\n";
    if (c.level == 0) {
      out << (c.begin_group ? " │ " : "   ") << shown_caption(c.caption, colour) << "   [" << c.path
          << "]\n";
    } else {
      out << indent << "  " << c.path << "  " << shown_caption(c.caption, colour)
          << (c.on_action.empty() ? " ▸" : "") << "\n";
    }
  }
  out << "输入编号（如 B1、L9.1）、菜单标题、宏名或按钮名运行；写单元格：设置!A21=高一(1)班；"
         "m 菜单，b 按钮，s 保存，q 退出；help 或 ? 查看全部用法。\n";
}

void show_help(std::ostream& out) {
  out << "可以输入：\n"
         "  B1、L9.1 …          菜单编号（m 列出菜单）\n"
         "  分班成绩报表 …      菜单标题，或宏名（如 toclass）、按钮名（b 列出当前工作表的按钮）\n"
         "  设置!A21            显示单元格的值\n"
         "  设置!A21=高一(1)班  写入单元格（以 ' 开头保持文本，以 = 开头写公式）\n"
         "  m 菜单   b 按钮   s 保存   q 退出   help 或 ? 本说明\n";
}

// The unknown-item message with the shell's own way to list what can be run.
std::string in_shell(const std::string& message) {
  const std::string hint = kListItemsHint;
  const std::size_t at = message.rfind(hint);
  if (at == std::string::npos) return message;
  return message.substr(0, at) + "（输入 m 列出菜单，help 或 ? 查看可以输入的内容）";
}

const MenuChoice* find_choice(const std::vector<MenuChoice>& choices, const std::string& line) {
  for (const auto& c : choices) {
    if (c.path.size() != line.size()) continue;
    if (host::same_name(c.path, line)) return &c;
  }
  return nullptr;
}

}  // namespace

int run_shell(const std::string& file, const host::Settings& settings) {
  return run_shell(file, settings, std::cin, std::cout, isatty(1) != 0);
}

int run_shell(const std::string& file, const host::Settings& settings, std::istream& in,
              std::ostream& out, bool colour) {
  TerminalUi ui(out, in, true);
  try {
    WorkbookSession session(ui, settings, file, out);
    try {
      session.check_can_save();
    } catch (const host::HostError& e) {
      // Looking and making reports still work; saving would be refused.
      out << "注意：" << e.what() << "\n本次会话中对工作簿的改动不能保存。\n";
    }
    session.begin();
    out << "岚舟成绩分析助手 — " << file << "\n";
    std::vector<MenuChoice> choices = menu_choices(session.host());
    show_menus(choices, out, colour);
    for (;;) {
      out << "scorvane> " << std::flush;
      std::string line;
      if (!std::getline(in, line)) break;
      line = trim(line);
      if (line.empty()) continue;
      if (line == "q" || line == "quit" || line == "退出") break;
      if (line == "help" || line == "?" || line == "？" || line == "帮助") {
        show_help(out);
        continue;
      }
      if (line == "m" || line == "菜单") {
        show_menus(choices, out, colour);
        continue;
      }
      if (line == "b" || line == "按钮") {
        host::Sheet& active = session.host().active_workbook().active_sheet();
        out << "工作表“" << active.name() << "”上的按钮：\n";
        for (host::CommandButton* btn : active.buttons())
          if (btn->visible()) out << "  " << btn->name() << "  " << btn->caption() << "\n";
        continue;
      }
      if (line == "s" || line == "保存") {
        try {
          std::string backup = session.save();
          out << "已保存" << (backup.empty() ? "" : "（原文件保留为备份“" + backup + "”）")
              << "。\n";
        } catch (const host::HostError& e) {
          out << "保存失败：" << e.what() << "\n";
        }
        continue;
      }
      // "设置!A21=高一(1)班": typed into the cell as `scorvane set` does; no menu
      // caption or macro name holds "=".
      if (line.find('=') != std::string::npos) {
        try {
          type_into_cell(session.book(), line);
          out << "已写入 " << line.substr(0, line.find('=')) << "（s 保存）。\n";
        } catch (const CellInputError& e) {
          out << e.what() << "\n";
        } catch (const host::HostError& e) {
          out << "无法写入：" << e.what() << "\n";
        }
        continue;
      }
      const MenuChoice* c = find_choice(choices, line);
      // "设置!A21": the cell's value (no menu caption or macro name holds "!").
      if (!c && line.find('!') != std::string::npos) {
        try {
          out << shown_cell(session.book(), line) << "\n";
        } catch (const CellInputError& e) {
          out << e.what() << "\n";
        }
        continue;
      }
      std::string item = line;
      if (c) {
        if (c->on_action.empty()) {
          out << "“" << shown_caption(c->caption, colour) << "”是菜单，请选其中的一项：\n";
          for (const auto& sub : choices)
            if (sub.path.size() > c->path.size() &&
                sub.path.compare(0, c->path.size(), c->path) == 0)
              out << "  " << sub.path << "  " << shown_caption(sub.caption, colour) << "\n";
          continue;
        }
        item = c->on_action;
      }
      try {
        run_item(session.host(), item);
      } catch (const ItemError& e) {
        out << in_shell(e.what()) << "\n";
      } catch (const host::HostError& e) {
        out << "运行时错误：" << e.what() << "\n";
      }
      session.tell_written_files(out);
      session.tell_print_requests(out);
      ui.note("seed", session.random_seed_note());
    }
    if (session.changed()) {
      host::Answer a =
          ui.message_box("工作簿已改动，是否保存？", host::mb::kYesNo | host::mb::kQuestion, "");
      if (a == host::Answer::Yes) {
        try {
          std::string backup = session.save();
          out << "已保存" << (backup.empty() ? "" : "（原文件保留为备份“" + backup + "”）")
              << "。\n";
        } catch (const SaveDeclined& e) {
          out << e.what() << "\n工作簿文件没有改动。\n";
          session.end();
          return 1;
        }
      } else {
        out << "没有保存。\n";
      }
    }
    session.end();
  } catch (const NotAssistantWorkbook& e) {
    out << e.what() << "\n";
    return 1;
  } catch (const host::HostError& e) {
    out << "运行时错误：" << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace app
