#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assistant_fixture.hpp"
#include "fileio/backup.hpp"

using testing_support::TempDir;

namespace {

struct Result {
  int code;
  std::string out;
};

// Runs the real command-line program; stdin is not a terminal here.
Result scorvane(const std::string& args) {
  std::string cmd = "cd / && SCORVANE_SETTINGS= HOME=/nonexistent " +
                    std::string(SCORVANE_BINARY_DIR) + "/scorvane " + args + " 2>&1 </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  return {WEXITSTATUS(status), out};
}

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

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
  FILE* p =
      popen((cmd + SCORVANE_BINARY_DIR + "/scorvane run " + f + " changeBJ 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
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
  EXPECT_NE(menu.out.find("分析报表(&B)  ▸  〔分隔线〕\n  分班成绩报表  → toclass\n"),
            std::string::npos);
  EXPECT_NE(menu.out.find("\n    从历次成绩表中删除某次成绩  → xlDelOneGrade  〔分隔线〕\n"),
            std::string::npos);
  Result classes = scorvane("classes");
  EXPECT_NE(classes.out.find("scorvane.MyFunction\tTotalRow, TotalNumber, DelEmptyRow"),
            std::string::npos);
  Result about = scorvane("run " + f + " 关于...");
  EXPECT_NE(about.out.find("版本 V1.0"), std::string::npos);
  EXPECT_NE(about.out.find("设计宗旨：以人为本，把复杂的东西简单化，让繁琐的过程自动化。"),
            std::string::npos);
  EXPECT_NE(about.out.find("网址：https://"), std::string::npos);
  EXPECT_EQ(about.out.find("已保存"), std::string::npos);  // nothing changed, nothing saved
  Result pending = scorvane("run " + f + " 优生统计报表");
  EXPECT_NE(pending.out.find("此功能尚未实现"), std::string::npos);
}

TEST(Cli, ShellRunsItemsAndAsksBeforeSaving) {
  TempDir dir("cli_shell");
  std::string f = dir.str() + "/助手.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  std::string cmd = "printf 'L2\\nq\\n是\\n' | HOME=/nonexistent " +
                    std::string(SCORVANE_BINARY_DIR) + "/scorvane shell " + f + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
  EXPECT_NE(out.find("L9.3  从历次成绩表中删除某次成绩"), std::string::npos) << out;
  EXPECT_NE(out.find("【操作提示】请直接将 “蓝色” 的班级名称"), std::string::npos);
  EXPECT_NE(out.find("工作簿已改动，是否保存？"), std::string::npos);
  EXPECT_NE(out.find("已保存"), std::string::npos);
  EXPECT_EQ(fileio::list_backups(f).size(), 1u);
}
