#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/class_registration.hpp"
#include "app/macro_table.hpp"
#include "assistant_fixture.hpp"
#include "cli_run.hpp"
#include "engine/application.hpp"
#include "fileio/backup.hpp"
#include "fileio/fileio.hpp"
#include "fileio/zip_archive.hpp"

using testing_support::TempDir;

using cli_run::bytes;
using cli_run::Result;
using cli_run::run_shell;
using cli_run::scorvane;
using cli_run::shell_session;

TEST(Cli, SetTakesADropDownListsChoicesOnly) {
  TempDir dir("cli_list");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  const std::string before = scorvane("calc " + f + " '设置!E9'").out;
  Result off_list = scorvane("set " + f + " '设置!E9=排名'");
  EXPECT_EQ(off_list.code, 1);
  EXPECT_NE(off_list.out.find("只能填 “总分”、“名次”，不能填“排名”"), std::string::npos)
      << off_list.out;
  EXPECT_EQ(scorvane("calc " + f + " '设置!E9'").out, before);  // refused, not written
  EXPECT_EQ(scorvane("set " + f + " '设置!E9=总分'").code, 0);
  EXPECT_EQ(scorvane("calc " + f + " '设置!E9'").out, "总分\n");
  EXPECT_EQ(scorvane("set " + f + " '设置!E9='").code, 0);  // clearing is no choice to refuse
}

TEST(Cli, NewSetRunAndCalcThroughTheClassEdit) {
  TempDir dir("cli_edit");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(
      scorvane("new " + f + " --unit 一中 --exam 期中 --classes '甲班,乙班' --subjects 语文,数学")
          .code,
      0);
  Result locked = scorvane("set " + f + " '设置!A21=丙班'");
  EXPECT_EQ(locked.code, 1);
  EXPECT_NE(locked.out.find("受保护"), std::string::npos);

  std::string log = dir.str() + "/boxes.jsonl";
  Result start = scorvane("run " + f + " 修改班级名称 --transcript " + log);
  EXPECT_EQ(start.code, 0) << start.out;
  EXPECT_NE(start.out.find("【操作提示】请直接将 “蓝色” 的班级名称"), std::string::npos);
  EXPECT_NE(bytes(log).find("\"kind\":\"message\",\"title\":\"操作提示\""), std::string::npos);
  EXPECT_EQ(fileio::list_backups(f).size(), 1u);

  EXPECT_EQ(scorvane("set " + f + " '设置!A21=丙班'").code, 0);  // unlocked while the edit is open
  Result confirm = scorvane("run " + f + " CmdBtnchangeBJ");
  EXPECT_EQ(confirm.code, 0) << confirm.out;
  EXPECT_NE(confirm.out.find("【修改成功】班级名称修改成功。"), std::string::npos);
  Result calc = scorvane("calc " + f + " '丙班!A2' '综合分析!B5'");
  EXPECT_EQ(calc.out, "丙班\n丙班\n");

  // A hidden button cannot be pressed, and the file stays as it was.
  std::string before = bytes(f);
  Result hidden = scorvane("run " + f + " CmdBtnchangeBJ");
  EXPECT_EQ(hidden.code, 2);
  EXPECT_EQ(bytes(f), before);
}

TEST(Cli, AReportWritesReportFilesAndLeavesTheWorkbookFileAlone) {
  TempDir dir("cli_report");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班 --subjects 语文").code,
            0);
  ASSERT_EQ(scorvane("set " + f + " 甲班!B2=张三 甲班!C2=88 设置!C21=1").code, 0);
  std::string before = bytes(f);
  Result report = scorvane("run " + f + " 分班成绩报表");
  EXPECT_EQ(report.code, 0) << report.out;
  EXPECT_EQ(report.out.find("已保存"), std::string::npos) << report.out;
  EXPECT_EQ(bytes(f), before) << "working sheets came and went: nothing to save";
  Result title = scorvane("calc '" + dir.str() + "/期中/一中期中（甲班）成绩表.xlsx' A1 C3");
  EXPECT_EQ(title.out, "一中期中（甲班）成绩表\n张三\n");
}

TEST(Cli, TheSaveThreadsSettingIsCheckedAndHonoured) {
  TempDir dir("cli_threads");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(
      scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班,乙班 --subjects 语文").code,
      0);
  ASSERT_EQ(scorvane("set " + f +
                     " 甲班!B2=张三 甲班!C2=88 乙班!B2=李四 乙班!C2=77 设置!C21=1 设置!C22=1")
                .code,
            0);
  for (const char* threads : {"0", "1", "3"}) {
    std::filesystem::remove_all(dir.str() + "/期中");
    Result report = scorvane("run " + f + " 分班成绩报表 --save-threads " + threads);
    EXPECT_EQ(report.code, 0) << threads << report.out;
    Result title = scorvane("calc '" + dir.str() + "/期中/一中期中（乙班）成绩表.xlsx' C3");
    EXPECT_EQ(title.out, "李四\n") << threads;
  }
  for (const char* bad : {"-1", "许多", "1000"}) {
    Result refused = scorvane("run " + f + " 分班成绩报表 --save-threads " + bad);
    EXPECT_EQ(refused.code, 2) << bad;
    EXPECT_NE(refused.out.find("保存线程数"), std::string::npos) << refused.out;
  }
}

TEST(Cli, AKilledReportRunLeavesOnlyWholeReportFiles) {
  TempDir dir("cli_killed");
  ASSERT_EQ(scorvane("demo " + dir.str() + " --classes 40 --students 60").code, 0);
  const std::string book = dir.str() + "/成绩分析助手（演示）.xlsx";
  std::filesystem::path folder;
  for (auto& e : std::filesystem::directory_iterator(dir.path))
    if (e.is_directory()) folder = e.path();
  ASSERT_FALSE(folder.empty());
  std::size_t whole = 0;
  for (const char* after : {"0.05", "0.1", "0.2", "0.4", "1.5"}) {
    std::filesystem::remove_all(folder);
    std::string cmd = "cd / && SCORVANE_SETTINGS= HOME=/nonexistent timeout -s KILL " +
                      std::string(after) + " " + SCORVANE_BINARY_DIR + "/scorvane run '" + book +
                      "' 分班成绩报表 --no-save >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
    if (!std::filesystem::exists(folder)) continue;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      // Temporary files of the killed run (the save's own, the library's "tmp.*") are
      // not reports; a file under a report's name must be whole.
      if (name.front() == '.' || !name.ends_with(".xlsx")) continue;
      try {
        auto zip = fileio::ZipReader::open_file(e.path().string());
        EXPECT_FALSE(zip->read("xl/worksheets/sheet1.xml").empty()) << name;
        ++whole;
      } catch (const std::exception& x) {
        ADD_FAILURE() << name << " after " << after << " s: " << x.what() << ", "
                      << std::filesystem::file_size(e.path()) << " bytes";
      }
    }
  }
  EXPECT_GT(whole, 0u) << "no run got as far as a report file";
}

TEST(Cli, HostErrorsLeaveTheFileExactlyAsItWas) {
  TempDir dir("cli_error");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  std::string before = bytes(f);
  Result wrong = scorvane("run " + f + " changeBJ --no-save --settings /dev/null");
  EXPECT_EQ(wrong.code, 0);
  EXPECT_NE(wrong.out.find("--no-save"), std::string::npos);
  EXPECT_EQ(bytes(f), before);
  // The workbook's sheets were protected with another password than the installation's.
  std::string cmd = "SCORVANE_PASSWORD=别的口令 ";
  const Result run = run_shell(cmd + SCORVANE_BINARY_DIR + "/scorvane run " + f + " changeBJ 2>&1");
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(out.find("工作簿文件没有改动"), std::string::npos);
  EXPECT_EQ(out.find("=pzkr+317"), std::string::npos);
  EXPECT_EQ(bytes(f), before);
  EXPECT_EQ(scorvane("run " + f + " 没有这项").code, 2);
  EXPECT_EQ(scorvane("run " + f + " toclass --scope 市").code, 2);
}

TEST(Cli, MenuClassesAndAboutBox) {
  TempDir dir("cli_menu");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  Result menu = scorvane("menu " + f);
  // The accelerator as the session shows it; a separator marked on the line of the
  // control it stands before.
  EXPECT_NE(menu.out.find("分析报表(B)  ▸\n  分班成绩报表  → toclass\n"), std::string::npos)
      << menu.out;
  EXPECT_NE(menu.out.find("\n    将本次成绩存入历次成绩表  → xlSaveHistory\n    导出历次成绩表  → "
                          "xlExportHistory\n    〔分隔线〕从历次成绩表中删除某次成绩  → "
                          "xlDelOneGrade\n"),
            std::string::npos)
      << menu.out;
  EXPECT_EQ(menu.out.find('&'), std::string::npos) << menu.out;
  Result classes = scorvane("classes");
  EXPECT_NE(classes.out.find("scorvane.MyFunction\tTotalRow, TotalNumber, DelEmptyRow"),
            std::string::npos);
  Result about = scorvane("run " + f + " 关于...");
  EXPECT_NE(about.out.find("版本 V1.0"), std::string::npos);
  EXPECT_NE(about.out.find("设计宗旨：以人为本，把复杂的东西简单化，让繁琐的过程自动化。"),
            std::string::npos);
  EXPECT_NE(about.out.find("网址：https://"), std::string::npos);
  EXPECT_EQ(about.out.find("已保存"), std::string::npos);  // nothing changed, nothing saved
}

TEST(Cli, ShellRunsItemsAndAsksBeforeSaving) {
  TempDir dir("cli_shell");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  const Result run = shell_session(f, "L2\\nq\\n是\\n");
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(out.find("L9.3  从历次成绩表中删除某次成绩"), std::string::npos) << out;
  EXPECT_NE(out.find("【操作提示】请直接将 “蓝色” 的班级名称"), std::string::npos);
  EXPECT_NE(out.find("工作簿已改动，是否保存？"), std::string::npos);
  EXPECT_NE(out.find("已保存"), std::string::npos);
  EXPECT_EQ(fileio::list_backups(f).size(), 1u);
}

TEST(Cli, ParserMessagesAreChineseAndNameWhatIsWrong) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"", "请给出一个子命令：new、run"},
      {"rnu x.xlsx 分班成绩报表", "没有子命令“rnu”。您要的是不是 “run”？"},
      {"run", "缺少必填的参数 FILE"},
      {"run a.xlsx", "缺少必填的参数 ITEM"},
      {"new x.xlsx --class-count 600", "--class-count 的值“600”不是 1 到 500 之间的整数"},
      {"new x.xlsx --classes 甲 --class-count 3", "不能同时使用"},
      {"run a.xlsx toclass extra", "多余的参数：extra"},
      {"run a.xlsx toclass --bogus", "多余的参数：--bogus"},
      {"run a.xlsx toclass --answer", "--answer 后面缺少值"},
      {"demo /tmp/x --classes abc", "--classes 的值“abc”无法识别"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = scorvane(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("用法见 scorvane"), std::string::npos) << r.out;
    for (const char* english : {"required", "Run with", "not expected", "Value", "excludes"})
      EXPECT_EQ(r.out.find(english), std::string::npos) << r.out;
  }
  Result help = scorvane("new --help");
  EXPECT_EQ(help.code, 0);
  for (const char* label : {"用法: scorvane new", "参数:", "选项:", "（必填）", "显示本帮助后退出"})
    EXPECT_NE(help.out.find(label), std::string::npos) << label << "\n" << help.out;
  for (const char* english : {"Usage", "Options", "Positionals", "REQUIRED", "TEXT", " INT"})
    EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
}

TEST(Cli, RunTellsWhatItWroteAndSuggestsForUnknownItems) {
  TempDir dir("cli_told");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(
      scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班,乙班 --subjects 语文").code,
      0);
  ASSERT_EQ(
      scorvane("set " + f + " 甲班!B2=张三 甲班!C2=88 乙班!B2=李四 设置!C21=1 设置!C22=1").code, 0);
  Result report = scorvane("run " + f + " 分班成绩报表");
  EXPECT_EQ(report.code, 0) << report.out;
  for (const char* cls : {"甲班", "乙班"}) {
    const std::string line = "已写入：" + dir.str() + "/期中/一中期中（" + cls + "）成绩表.xlsx\n";
    EXPECT_NE(report.out.find(line), std::string::npos) << report.out;
  }
  struct Case {
    const char* item;
    const char* suggests;
  } cases[] = {
      {"分班成绩", "“分班成绩报表”"}, {"toclas", "“toclass”"}, {"修改班级名", "“修改班级名称”"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Result r = scorvane("run " + f + " " + c.item);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(std::string("您要的是不是 ") + c.suggests), std::string::npos) << r.out;
  }
}

TEST(Cli, RefusalsNameTheCellTheFormatAndTheWorkbook) {
  TempDir dir("cli_refuse");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  const std::string before = bytes(f);

  // Protection: the cell, the sheet and the way this program changes it.
  Result name = scorvane("set " + f + " 设置!A21=丙班");
  EXPECT_EQ(name.code, 1);
  for (const char* part : {"工作表“设置”受保护，单元格 A21 不能写入", "修改班级名称", "changeBJok"})
    EXPECT_NE(name.out.find(part), std::string::npos) << part << "\n" << name.out;
  Result subject = scorvane("set " + f + " 设置!G20=英语");
  EXPECT_NE(subject.out.find("changeXKok"), std::string::npos) << subject.out;
  Result label = scorvane("set " + f + " 设置!A5=x");
  EXPECT_NE(label.out.find("只有输入格可以写入"), std::string::npos) << label.out;
  EXPECT_EQ(scorvane("set " + f + " 没有这张表!A1=1").code, 2);
  EXPECT_EQ(bytes(f), before);

  // Only .xlsx is written, whatever the name says.
  for (const char* out : {"/out.ods", "/out.csv", "/out"}) {
    Result r = scorvane("convert " + f + " " + dir.str() + out);
    EXPECT_EQ(r.code, 2) << out;
    EXPECT_NE(r.out.find("只能写 .xlsx"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.str() + out)) << out;
  }
  EXPECT_EQ(scorvane("convert " + f + " " + dir.str() + "/out.xlsx").code, 0);
  EXPECT_EQ(scorvane("new " + dir.str() + "/新.ods").code, 2);

  // A workbook without the settings sheet is no assistant workbook.
  std::string other = dir.str() + "/别的.xlsx";
  {
    engine::Application engine;
    fileio::save_workbook(engine.add_workbook(), other);
  }
  const std::string other_bytes = bytes(other);
  for (const char* cmd : {"run ", "menu "}) {
    Result r = scorvane(cmd + other + (cmd[0] == 'r' ? " 分班成绩报表" : ""));
    EXPECT_EQ(r.code, 1) << cmd;
    EXPECT_NE(r.out.find("不是成绩分析助手工作簿"), std::string::npos) << r.out;
  }
  EXPECT_EQ(bytes(other), other_bytes);
}

TEST(Cli, ShellTypesIntoCellsToFinishANameEdit) {
  TempDir dir("cli_shell_type");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班,乙班 --subjects 语文").code, 0);
  // Refused before the edit is open, typed once it is, confirmed by the button.
  const Result run = shell_session(
      f, "设置!A21=丙班\\n修改班级名称\\n设置!A21=丙班\\n确定修改班级名称\\nq\\n是\\n");
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(out.find("工作表“设置”受保护，单元格 A21 不能写入"), std::string::npos) << out;
  EXPECT_NE(out.find("已写入 设置!A21"), std::string::npos) << out;
  EXPECT_NE(out.find("【修改成功】班级名称修改成功。"), std::string::npos) << out;
  EXPECT_EQ(scorvane("calc " + f + " '丙班!A2' 设置!A21").out, "丙班\n丙班\n");
}

TEST(Cli, ShellTellsTheFilesOfEveryRunNotOnlyTheFirst) {
  TempDir dir("cli_shell_told");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班 --subjects 语文").code,
            0);
  ASSERT_EQ(scorvane("set " + f + " 甲班!B2=张三 甲班!C2=88 设置!C21=1").code, 0);
  // The same report twice, as a user does after correcting a score.
  const Result run = shell_session(f, "B1\\nB1\\nq\\n");
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 0);
  const std::string line = "已写入：" + dir.str() + "/期中/一中期中（甲班）成绩表.xlsx\n";
  std::size_t told = 0;
  for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
    ++told;
  EXPECT_EQ(told, 2u) << out;
}

// The README's typical session, pasted line by line into an interactive shell (history
// expansion on, so an unquoted `!` is the shell's, not the cell address's).
TEST(Cli, ReadmeTypicalSessionWorksPastedIntoAnInteractiveShell) {
  TempDir dir("cli_readme");
  std::ifstream readme(std::string(SCORVANE_SOURCE_DIR) + "/README.md");
  std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("A typical session:");
  ASSERT_NE(at, std::string::npos);
  const std::size_t begin = text.find("```\n", at) + 4;
  const std::string block = text.substr(begin, text.find("```", begin) - begin);
  std::ofstream script(dir.str() + "/session.sh");
  script << "set -e -o history -H\nPATH=" << SCORVANE_BINARY_DIR << ":$PATH\ncd " << dir.str()
         << "\n"
         << block;
  script.close();
  std::string cmd = "HOME=/nonexistent bash " + dir.str() + "/session.sh 2>&1";
  const Result run = run_shell(cmd);
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 0) << out;
  EXPECT_EQ(out.find("event not found"), std::string::npos) << out;
  Result name =
      scorvane("calc '" + dir.str() + "/期中考试/实验中学期中考试（高一1班）成绩表.xlsx' C3 D3");
  EXPECT_EQ(name.out, "张三\n90\n") << out;
}

// A report that fails midway (here the second class's file cannot be written) leaves the
// files written before it, and `run` names them before the error.
TEST(Cli, RunThatFailsMidwayStillTellsTheFilesItWrote) {
  TempDir dir("cli_midway");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(
      scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班,乙班 --subjects 语文").code,
      0);
  ASSERT_EQ(scorvane("set " + f + " 甲班!B2=张三 甲班!C2=88 乙班!B2=李四 乙班!C2=70").code, 0);
  // 甲班 comes before 乙班 in pinyin order (jia, yi): 甲班 is written first.
  std::filesystem::create_directories(dir.str() + "/期中/一中期中（乙班）成绩表.xlsx");
  Result r = scorvane("run " + f + " 分班成绩报表");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("已写入：" + dir.str() + "/期中/一中期中（甲班）成绩表.xlsx\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("运行时错误："), std::string::npos) << r.out;
}

// The scope word chosen when the workbook is made stays the installation's: the next
// run's start-up writes the same word, and it is changed once with `config`.
TEST(Cli, TheScopeWordOfNewIsKeptAndSetOnceWithConfig) {
  TempDir dir("cli_scope");
  const std::string f = dir.str() + "/学生成绩.xlsx";
  const std::string ini = dir.str() + "/settings.ini";
  const std::string with = " --settings " + ini;
  std::ofstream(ini).flush();  // a named settings file must exist; empty sets nothing
  Result made = scorvane("new " + f + " --unit 实验中学 --exam 期中考试 --classes 高一1班 " +
                         "--subjects 语文 --scope 校" + with);
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("统计范围“校”已记入安装设置 " + ini), std::string::npos) << made.out;
  EXPECT_EQ(bytes(ini), "scope = 校\n");
  ASSERT_EQ(scorvane("set " + f + " 高一1班!B2=张三 高一1班!C2=90 设置!C21=1" + with).code, 0);
  ASSERT_EQ(scorvane("run " + f + " 分班成绩报表" + with).code, 0);
  const std::string report = "'" + dir.str() + "/期中考试/实验中学期中考试（高一1班）成绩表.xlsx'";
  EXPECT_EQ(scorvane("calc " + report + " H2").out, "校名次\n");

  // A second workbook made with another word does not change the installation's.
  Result other = scorvane("new " + dir.str() + "/乙.xlsx --scope 县" + with);
  EXPECT_NE(other.out.find("本机的统计范围是“校”"), std::string::npos) << other.out;
  EXPECT_NE(other.out.find("scorvane config scope 县"), std::string::npos) << other.out;
  EXPECT_EQ(bytes(ini), "scope = 校\n");

  std::ofstream(ini, std::ios::app) << "# 说明\nseed = 5\n";
  Result set = scorvane("config scope 县" + with);
  EXPECT_EQ(set.code, 0) << set.out;
  EXPECT_EQ(bytes(ini), "scope = 县\n# 说明\nseed = 5\n");
  EXPECT_EQ(scorvane("config scope 市" + with).code, 2);
  EXPECT_EQ(bytes(ini), "scope = 县\n# 说明\nseed = 5\n");
  Result listed = scorvane("config" + with);
  EXPECT_NE(listed.out.find("scope = 县  （来自设置文件 " + ini + " 第 1 行）"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("password = （不显示）"), std::string::npos) << listed.out;
  Result menu = scorvane("menu " + f + with);
  EXPECT_EQ(menu.out.rfind("统计范围：县（来自设置文件", 0), 0u) << menu.out;
  // The settings cell names the way to change it.
  Result refused = scorvane("set " + f + " 设置!E2=校" + with);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.out.find("scorvane config scope 校"), std::string::npos) << refused.out;
}

// Without a seed every run seats the examinees anew and names the seed it drew; that
// seed repeats the run.
TEST(Cli, UnseededSeatingsDifferAndTheNamedSeedRepeatsOne) {
  TempDir dir("cli_seed");
  ASSERT_EQ(scorvane("demo " + dir.str() + " --classes 4 --students 30").code, 0);
  const std::string book = "'" + dir.str() + "/成绩分析助手（演示）.xlsx'";
  auto seating = [&](const std::string& extra, std::string* seed_line) {
    Result r = scorvane("run " + book + " 考号生成 --no-save --answer yes" + extra);
    EXPECT_EQ(r.code, 0) << r.out;
    if (seed_line) {
      const std::size_t at = r.out.find("本次随机种子：");
      EXPECT_NE(at, std::string::npos) << r.out;
      *seed_line = at == std::string::npos ? "" : r.out.substr(at, r.out.find('\n', at) - at);
    } else {
      EXPECT_EQ(r.out.find("本次随机种子"), std::string::npos) << r.out;
    }
    std::string cross;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir.path))
      if (e.path().filename().string().find("考生考号考室对照表") != std::string::npos)
        cross = e.path().string();
    return scorvane("calc '" + cross + "' A1:E200").out;
  };
  std::string first_seed, second_seed;
  const std::string first = seating("", &first_seed);
  const std::string second = seating("", &second_seed);
  EXPECT_NE(first, second);
  EXPECT_NE(first_seed, second_seed);
  // "本次随机种子：N（加 --seed N …": the seed given back repeats the first seating.
  const std::string digits = "本次随机种子：";
  std::string n = first_seed.substr(digits.size());
  n = n.substr(0, n.find("（"));
  EXPECT_EQ(seating(" --seed " + n, nullptr), first);
  EXPECT_EQ(seating(" --seed 8", nullptr), seating(" --seed 8", nullptr));
  // The transcript keeps the seed too.
  const std::string log = dir.str() + "/boxes.jsonl";
  ASSERT_EQ(scorvane("run " + book + " 考号生成 --no-save --answer yes --transcript " + log).code,
            0);
  EXPECT_NE(bytes(log).find("{\"kind\":\"seed\",\"title\":\"\",\"text\":\"本次随机种子："),
            std::string::npos)
      << bytes(log);
}

TEST(Cli, TheShellShowsCellsListsWhatCanBeTypedAndNamesItsOwnMenuList) {
  TempDir dir("cli_shell_cells");
  const std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  const Result run = shell_session(f, "设置!A21\\n设置!C21\\n?\\n分班成绩\\n设置!ZZ\\nq\\n");
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 0) << out;
  EXPECT_NE(out.find("scorvane> 设置!A21：甲班\n"), std::string::npos) << out;
  EXPECT_NE(out.find("设置!C21：0（公式 =COUNTA(甲班!B:B)-COUNTA(甲班!B1)）"), std::string::npos)
      << out;
  EXPECT_NE(out.find("设置!A21            显示单元格的值"), std::string::npos) << out;
  EXPECT_NE(
      out.find("您要的是不是 “分班成绩报表”？（输入 m 列出菜单，help 或 ? 查看可以输入的内容）"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("scorvane menu 文件名"), std::string::npos) << out;
  EXPECT_NE(out.find("“ZZ”不是单元格地址"), std::string::npos) << out;
}

TEST(Cli, AWorkbookThatIsNotThereIsSaidSoWithTheClosestOfItsFolder) {
  TempDir dir("cli_missing");
  ASSERT_EQ(scorvane("new " + dir.str() + "/学生成绩.xlsx").code, 0);
  for (const char* command : {"run ", "set ", "menu "}) {
    SCOPED_TRACE(command);
    std::string args = std::string(command) + dir.str() + "/学生成.xlsx";
    if (std::string(command) == "run ") args += " 分班成绩报表";
    if (std::string(command) == "set ") args += " A1=1";
    const Result r = scorvane(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "文件“" + dir.str() + "/学生成.xlsx”不存在。您要的是不是 “" + dir.str() +
                         "/学生成绩.xlsx”？\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/学生成.xlsx"));
}

// The command line saves with a backup: clearing says where the old scores stay.
TEST(Cli, ClearingTellsWhereTheBackupIs) {
  TempDir dir("cli_clear");
  const std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  for (const char* item : {"清空各班成绩表", "清空历次成绩表"}) {
    SCOPED_TRACE(item);
    const Result r = scorvane("run " + f + " " + item + " --answer yes");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("原来的文件"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("“备份”文件夹"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("无法恢复"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("需要保存后才能生效"), std::string::npos) << r.out;
  }
}

// A workbook whose formulas call a function this program does not compute: the user is
// told which, once, and the stored result is shown, used and kept by a save.
TEST(Cli, FunctionsNotComputedAreNamedAndKeepTheirStoredResults) {
  TempDir dir("cli_uncomputed");
  std::string f = dir.str() + "/用户.xlsx";
  {
    engine::Application app;
    engine::Workbook& wb = app.add_workbook();
    engine::Sheet& s = wb.sheet(0);
    s.set_formula(1, 1, "=LET(x,5,x*2)");
    s.keep_formula_result(1, 1, engine::Value(10.0));
    s.set_formula(2, 1, "=A1+1");
    fileio::save_workbook(wb, f);
  }
  Result calc = scorvane("calc " + f + " A1:A2");
  EXPECT_EQ(calc.out,
            "注意：本程序不计算以下函数，用到它们的单元格显示文件中保存的结果：LET\n10\n11\n");
  ASSERT_EQ(scorvane("convert " + f + " " + dir.str() + "/副本.xlsx").code, 0);
  EXPECT_EQ(scorvane("calc " + dir.str() + "/副本.xlsx A1:A2").out, calc.out);
}
