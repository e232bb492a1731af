#include "app/cli.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "app/cell_input.hpp"
#include "app/class_registration.hpp"
#include "app/cli_text.hpp"
#include "app/command_frame.hpp"
#include "app/demo_command.hpp"
#include "app/file_commands.hpp"
#include "app/installation.hpp"
#include "app/menu_view.hpp"
#include "app/shell.hpp"
#include "app/suggest.hpp"
#include "app/terminal_text.hpp"
#include "app/terminal_ui.hpp"
#include "app/workbook_session.hpp"
#include "engine/address.hpp"
#include "engine_host/engine_host.hpp"
#include "fileio/backup.hpp"
#include "fileio/file_lock.hpp"
#include "fileio/safe_save.hpp"
#include "host/automation.hpp"
#include "template/assistant_template.hpp"

namespace app {

namespace {

std::string backup_note(const std::string& backup) {
  return backup.empty() ? "" : "（原文件保留为备份“" + backup + "”）";
}

std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, ',')) out.push_back(cur);
  // "，" (full-width comma) separates too.
  std::vector<std::string> parts;
  for (const auto& p : out) {
    std::size_t start = 0, at;
    while ((at = p.find("，", start)) != std::string::npos) {
      parts.push_back(p.substr(start, at - start));
      start = at + std::string("，").size();
    }
    parts.push_back(p.substr(start));
  }
  return parts;
}

void add_installation_options(CLI::App* cmd, InstallationOptions& o) {
  cmd->add_option_function<std::string>(
      "--settings", [&o](const std::string& v) { o.settings_file = v; }, "安装设置文件");
  cmd->add_option_function<std::string>(
      "--scope", [&o](const std::string& v) { o.scope = v; }, "统计范围：县、片区、镇、乡、校");
  cmd->add_option_function<std::string>(
      "--seed", [&o](const std::string& v) { o.seed = v; }, "随机种子（使随机座位可重复）");
  cmd->add_option_function<std::string>(
      "--print-command", [&o](const std::string& v) { o.print_command = v; },
      "打印命令（文件名作为最后一个参数）");
  cmd->add_option_function<std::string>(
      "--save-threads", [&o](const std::string& v) { o.save_threads = v; },
      "同时在后台保存的报表文件数（0：逐个保存）");
  cmd->footer(installation_help());
}

host::Settings installation_or_exit(const InstallationOptions& o,
                                    SettingOrigins* origins = nullptr) {
  try {
    return load_installation(o, origins);
  } catch (const std::runtime_error& e) {
    std::cerr << "设置有误：" << e.what() << "\n";
    std::exit(2);
  }
}

// --- new -----------------------------------------------------------------------------

int cmd_new(const std::string& file, tmpl::AssistantOptions options, bool force,
            const host::Settings& settings) {
  std::string target = file;
  if (std::filesystem::path(target).extension().empty()) target += ".xlsx";
  if (std::string why = xlsx_name_problem(target); !why.empty()) {
    std::cerr << why << "\n";
    return 2;
  }
  std::error_code ec;
  if (std::filesystem::exists(target, ec) && !force) {
    std::cerr << "文件“" << target << "”已存在；要覆盖它请加 --force（原文件将保留在“"
              << fileio::kBackupFolder << "”文件夹中）。\n";
    return 1;
  }
  if (std::string why = tmpl::check_options(options); !why.empty() && !options.classes.empty()) {
    std::cerr << "无法生成助手工作簿：" << why << "\n";
    return 2;
  }
  std::ostringstream quiet;
  TerminalUi ui(quiet, std::cin, false);
  EngineHost engine(ui, settings);
  host::RunningHost running(engine);
  try {
    std::unique_ptr<fileio::FileLock> lock;
    // The file replaced is kept as a backup once the new one is in place.
    std::optional<fileio::PendingBackup> backup;
    try {
      lock = fileio::FileLock::acquire(target, WorkbookSession::kLockWait);
      if (std::filesystem::exists(target, ec)) {
        if (std::string why = fileio::replace_refusal(target); !why.empty())
          throw engine::Error("无法保存文件“" + target + "”：" + why);
        backup.emplace(target);
      }
    } catch (const engine::Error& e) {
      throw host::HostError(e.what());
    }
    host::Workbook& book = engine.create_assistant();
    tmpl::build_assistant(engine, book, options);
    book.save_as(target);
    if (backup) {
      try {
        backup->commit();
      } catch (const engine::Error& e) {
        std::cerr << "注意：没能留下原文件的备份（" << e.what() << "）。\n";
      }
    }
  } catch (const host::HostError& e) {
    std::cerr << "无法生成助手工作簿：" << e.what() << "\n";
    return 1;
  }
  std::cout << "已生成助手工作簿：" << target << "\n";
  return 0;
}

// The scope word given to `new`: kept as the installation's setting when none is set
// yet, so the next command's start-up writes the same word; else the user hears which
// word the next commands will use and how to change it.
void keep_new_scope(const InstallationOptions& install) {
  if (!install.scope) return;
  InstallationOptions without = install;
  without.scope.reset();
  SettingOrigins origins;
  const host::Settings before = installation_or_exit(without, &origins);
  if (origins.count("scope")) {
    if (before.scope_word != *install.scope)
      std::cout << "注意：本机的统计范围是“" << before.scope_word << "”（来自" << origins["scope"]
                << "），以后的命令仍使用它；要改用“" << *install.scope
                << "”，请运行 scorvane config scope " << *install.scope << "。\n";
    return;
  }
  const std::string file = settings_file_for(install);
  try {
    store_setting(file, "scope", *install.scope);
    std::cout << "统计范围“" << *install.scope << "”已记入安装设置 " << file
              << "，以后的命令都使用它（修改：scorvane config scope 词）。\n";
  } catch (const std::runtime_error& e) {
    std::cerr << "统计范围没有记入安装设置：" << e.what() << "\n";
  }
}

// --- config --------------------------------------------------------------------------

int cmd_config(const InstallationOptions& install, const std::vector<std::string>& words) {
  const std::string file = settings_file_for(install);
  if (words.empty()) {
    SettingOrigins origins;
    const host::Settings s = installation_or_exit(install, &origins);
    std::cout << "设置文件：" << (file.empty() ? "（无）" : file) << "\n"
              << describe_installation(s, origins);
    return 0;
  }
  if (words.size() != 2) {
    std::cerr << "用法：scorvane config（列出安装设置）或 scorvane config 名称 值（例如 "
                 "scorvane config scope 校）\n";
    return 2;
  }
  try {
    store_setting(file, words[0], words[1]);
  } catch (const std::runtime_error& e) {
    std::cerr << "设置有误：" << e.what() << "\n";
    return 2;
  }
  const bool secret = words[0] == "password";
  std::cout << "已写入设置文件 " << file << "：" << words[0] << " = "
            << (secret ? "（不显示）" : words[1]) << "，以后的命令都使用它。\n";
  SettingOrigins origins;
  installation_or_exit(install, &origins);
  if (auto it = origins.find(words[0]); it != origins.end() && it->second.rfind("设置文件", 0) != 0)
    std::cout << "注意：" << it->second << " 优先于设置文件，去掉它才会生效。\n";
  return 0;
}

// --- run -----------------------------------------------------------------------------

struct RunOptions {
  std::string file, item;
  bool no_save = false;
  std::string answers;
  std::vector<std::string> inputs;
  std::string transcript;
};

int cmd_run(const RunOptions& o, const host::Settings& settings) {
  std::ofstream transcript;
  TerminalUi ui(std::cout, std::cin, isatty(0) != 0);
  if (!o.transcript.empty()) {
    transcript.open(o.transcript, std::ios::trunc);
    if (!transcript) {
      std::cerr << "无法写入记录文件“" << o.transcript << "”\n";
      return 2;
    }
    ui.transcript = &transcript;
  }
  if (!o.answers.empty())
    for (auto& a : split_list(o.answers)) ui.answers.push_back(a);
  for (const auto& i : o.inputs) ui.inputs.push_back(i);
  try {
    WorkbookSession session(ui, settings, o.file, std::cerr);
    session.set_no_save(o.no_save);
    // A save that would be refused stops the command before it changes anything.
    if (!o.no_save) {
      try {
        session.check_can_save();
      } catch (const host::HostError& e) {
        std::cerr << e.what() << "\n命令没有运行，工作簿文件没有改动。只生成报表、不保存工作簿时，"
                  << "可以加 --no-save 再运行。\n";
        return 1;
      }
    }
    session.begin();
    try {
      run_item(session.host(), o.item);
    } catch (const ItemError& e) {
      std::cerr << e.what() << "\n";
      return 2;
    } catch (const host::HostError&) {
      // The reports finished before the failure are in their folder: say which, and
      // which of this run's are not.
      const std::size_t told =
          session.tell_written_files(std::cout) + session.tell_unwritten_files(std::cout);
      if (told > 0)
        std::cout << "命令中途停止：报表文件夹中没有列为“已写入”的文件都不是这次生成的。\n";
      session.tell_print_requests(std::cout);
      throw;
    }
    session.tell_written_files(std::cout);
    session.tell_print_requests(std::cout);
    ui.note("seed", session.random_seed_note());
    if (ui.unused_answers() > 0)
      std::cerr << "注意：有 " << ui.unused_answers() << " 个回答没有用到。\n";
    if (session.changed()) {
      if (o.no_save) {
        std::cout << "工作簿已改动，按 --no-save 没有保存。\n";
      } else {
        std::string backup = session.save();
        std::cout << "已保存工作簿" << backup_note(backup) << "。\n";
      }
    }
    session.end();
    session.leave_to_exit();
  } catch (const NotAssistantWorkbook& e) {
    std::cerr << e.what() << "\n要新建一个助手工作簿，请用 scorvane new 文件名。\n";
    return 1;
  } catch (const SaveDeclined& e) {
    std::cerr << e.what() << "\n工作簿文件没有改动。\n";
    return 1;
  } catch (const host::HostError& e) {
    std::cerr << "运行时错误：" << e.what() << "\n工作簿文件没有改动。\n";
    return 1;
  }
  return 0;
}

// --- set -----------------------------------------------------------------------------

int cmd_set(const std::string& file, const std::vector<std::string>& assignments,
            const std::string& answers, const host::Settings& settings) {
  // The only question is whether to save over content the engine cannot keep.
  TerminalUi ui(std::cout, std::cin, isatty(0) != 0);
  for (auto& a : split_list(answers)) ui.answers.push_back(a);
  try {
    WorkbookSession session(ui, settings, file, std::cerr);
    session.check_can_save();
    for (const auto& a : assignments) {
      try {
        type_into_cell(session.book(), a);
      } catch (const CellInputError& e) {
        std::cerr << e.what() << "\n工作簿文件没有改动。\n";
        return e.usage ? 2 : 1;
      }
    }
    if (session.changed()) session.save();
    std::cout << "已写入 " << assignments.size() << " 个单元格并保存。\n";
  } catch (const host::HostError& e) {
    std::cerr << e.what() << "\n工作簿文件没有改动。\n";
    return 1;
  }
  return 0;
}

// --- menu, classes -------------------------------------------------------------------

int cmd_menu(const std::string& file, const host::Settings& settings) {
  std::ostringstream quiet;
  TerminalUi ui(quiet, std::cin, false);
  try {
    WorkbookSession session(ui, settings, file, std::cerr);
    session.begin();
    std::cout << quiet.str();
    print_menu_bar(session.host(), std::cout);
  } catch (const NotAssistantWorkbook& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const host::HostError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

int cmd_classes() {
  register_classes();
  for (const auto& e : host::ClassTable::instance().entries()) {
    std::cout << host::kLibraryName << "." << e.name << "\t";
    for (std::size_t i = 0; i < e.methods.size(); ++i) std::cout << (i ? ", " : "") << e.methods[i];
    std::cout << "\n";
  }
  return 0;
}

}  // namespace

int run_cli(int argc, char** argv) {
  // Every message goes to the terminal with its control characters shown escaped;
  // static, so that it outlasts an exit() as long as the streams do.
  static TerminalTextGuard terminal_text;
  CLI::App cli{"岚舟成绩分析助手（scorvane）：助手工作簿的命令行", "scorvane"};
  localize_parser(cli);
  cli.require_subcommand(1);
  InstallationOptions install;

  auto* c_new = cli.add_subcommand("new", "生成一个完整的助手工作簿");
  std::string new_file, classes_text, subjects_text;
  int class_count = 0;
  bool force = false;
  tmpl::AssistantOptions new_options;
  c_new->add_option("FILE", new_file, "新工作簿的文件名")->required();
  c_new->add_option("--unit", new_options.unit, "单位名称");
  c_new->add_option("--exam", new_options.exam, "考试名称");
  auto* o_classes = c_new->add_option("--classes", classes_text, "班级名称，逗号分隔");
  c_new->add_option("--class-count", class_count, "班级数（名称为 高一(1)班 …）")
      ->check(CLI::Range(1, 500).description(""))
      ->type_name("整数（1 到 500）")
      ->excludes(o_classes);
  c_new->add_option("--subjects", subjects_text, "学科名称，逗号分隔（至多 12 个）");
  c_new->add_flag("--force", force, "覆盖已有文件（原文件保留在“备份”文件夹中）");
  add_installation_options(c_new, install);

  auto* c_run = cli.add_subcommand("run", "打开工作簿，运行一个菜单项、宏、类方法或按钮，然后关闭");
  RunOptions run;
  c_run->add_option("FILE", run.file, "助手工作簿")->required();
  c_run
      ->add_option("ITEM", run.item,
                   "菜单标题、OnAction 宏名、scorvane.类名.方法名，或当前工作表上显示的按钮")
      ->required();
  c_run->add_flag("--no-save", run.no_save, "不保存改动");
  c_run->add_option("--answer", run.answers,
                    "依次回答提问：yes,no,ok,cancel（或 是,否,确定,取消）");
  c_run->add_option("--input", run.inputs, "输入框的输入（可多次给出）");
  c_run->add_option("--transcript", run.transcript, "把每个消息框按 JSON 行写入此文件");
  add_installation_options(c_run, install);

  auto* c_set = cli.add_subcommand("set", "像用户输入一样写单元格并保存（受工作表保护）");
  std::string set_file;
  std::vector<std::string> assignments;
  c_set->add_option("FILE", set_file, "助手工作簿")->required();
  c_set
      ->add_option("CELL=VALUE", assignments,
                   "如 '设置!A21=高一(1)班'（在命令行中用单引号括起来）；像数字的写成数字，"
                   "以 ' 开头保持文本，以 = 开头写公式")
      ->required();
  std::string set_answers;
  c_set->add_option("--answer", set_answers,
                    "保存会丢失本程序不能保留的内容时的回答：yes 或 no（是、否）");
  add_installation_options(c_set, install);

  auto* c_menu = cli.add_subcommand("menu", "显示打开宏安装的菜单");
  std::string menu_file;
  c_menu->add_option("FILE", menu_file, "助手工作簿")->required();
  add_installation_options(c_menu, install);

  auto* c_shell = cli.add_subcommand("shell", "交互式使用助手工作簿：菜单、消息框与提问");
  std::string shell_file;
  c_shell->add_option("FILE", shell_file, "助手工作簿")->required();
  add_installation_options(c_shell, install);

  auto* c_config =
      cli.add_subcommand("config", "列出或一次改定本机的安装设置（如 scorvane config scope 校）");
  std::vector<std::string> config_words;
  c_config->add_option("NAME VALUE", config_words,
                       "设置名称和值：scope、password、web_address、download_address、"
                       "print_command、seed、save_threads");
  c_config->add_option_function<std::string>(
      "--settings", [&install](const std::string& v) { install.settings_file = v; },
      "安装设置文件");
  c_config->footer(installation_help());

  auto* c_classes = cli.add_subcommand("classes", "列出可按程序标识创建的类及其方法");

  std::string calc_file;
  std::vector<std::string> calc_ranges;
  auto* c_calc = cli.add_subcommand("calc", "打开工作簿，计算并按制表符分隔输出各区域的值");
  c_calc->add_option("FILE", calc_file, "工作簿文件（.xlsx）")->required();
  c_calc
      ->add_option("RANGE", calc_ranges,
                   "区域，如 A1:C3、'设置!B9'、'高一(1)班!A1:D10'（在命令行中用单引号括起来）；"
                   "不写工作表名则为活动工作表")
      ->required();

  std::string conv_in, conv_out;
  auto* c_convert = cli.add_subcommand("convert", "打开工作簿，重新计算后另存为 .xlsx");
  c_convert->add_option("IN", conv_in, "输入工作簿")->required();
  c_convert->add_option("OUT", conv_out, "输出的 .xlsx 文件")->required();

  DemoCommandOptions demo_options;
  auto* c_demo = add_demo_subcommand(cli, demo_options);

  std::string docx_out;
  auto* c_debug_docx = cli.add_subcommand("debug-docx", "");  // developer check, not listed
  c_debug_docx->group("");
  c_debug_docx->add_option("OUT", docx_out)->required();

  finish_parser(cli);
  if (auto unknown = unknown_subcommand(cli, argc, argv)) {
    std::cerr << *unknown;
    return 2;
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }

  if (c_classes->parsed()) return cmd_classes();
  if (c_calc->parsed()) return calc_command(calc_file, calc_ranges, std::cout, std::cerr);
  if (c_convert->parsed()) return convert_command(conv_in, conv_out, std::cerr);
  if (c_demo->parsed()) return demo_command(demo_options, std::cout, std::cerr);
  if (c_debug_docx->parsed()) return debug_docx_command(docx_out, std::cerr);
  if (c_config->parsed()) return cmd_config(install, config_words);
  SettingOrigins origins;
  host::Settings settings = installation_or_exit(install, &origins);
  if (c_new->parsed()) {
    if (!classes_text.empty()) new_options.classes = split_list(classes_text);
    if (class_count > 0) new_options.classes = tmpl::default_class_names(class_count);
    if (!subjects_text.empty()) new_options.subjects = split_list(subjects_text);
    if (new_options.classes.empty()) new_options.classes = tmpl::default_class_names(3);
    if (new_options.subjects.empty()) new_options.subjects = tmpl::default_subjects();
    const int made = cmd_new(new_file, new_options, force, settings);
    if (made == 0) keep_new_scope(install);
    return made;
  }
  // A workbook that is not there is said so, with the closest of its folder, before
  // anything opens.
  for (const auto& [parsed, file] :
       {std::pair{c_run->parsed(), &run.file}, std::pair{c_set->parsed(), &set_file},
        std::pair{c_menu->parsed(), &menu_file}, std::pair{c_shell->parsed(), &shell_file}})
    if (parsed)
      if (std::string missing = missing_workbook_text(*file); !missing.empty()) {
        std::cerr << missing << "\n";
        return 1;
      }
  // The command line's saves keep the previous file in 备份/ (see WorkbookSession::save);
  // a run with --no-save saves nothing, and its messages say what any host says.
  settings.saves_keep_backup = !(c_run->parsed() && run.no_save);
  if (c_run->parsed()) return cmd_run(run, settings);
  if (c_set->parsed()) return cmd_set(set_file, assignments, set_answers, settings);
  if (c_menu->parsed() || c_shell->parsed()) std::cout << scope_line(settings, origins);
  if (c_menu->parsed()) return cmd_menu(menu_file, settings);
  if (c_shell->parsed()) return run_shell(shell_file, settings);
  return 0;
}

}  // namespace app
