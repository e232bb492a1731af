// The command line never loses the workbook or an update: concurrent commands are
// serialised by the workbook's lock, and a read-only workbook, a workbook open in
// another program and one reached through a symbolic link are each handled safely.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assistant_fixture.hpp"
#include "cli_run.hpp"
#include "fileio/backup.hpp"
#include "fileio/file_lock.hpp"

using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using cli_run::bytes;
using cli_run::Result;
using cli_run::run_shell;
using cli_run::scorvane;
using cli_run::tool;

std::string cell(const std::string& file, const std::string& range) {
  std::string out = scorvane("calc " + file + " '" + range + "'").out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(FileSafety, ConcurrentSetsLoseNoUpdate) {
  TempDir dir("safety_concurrent");
  std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  // Six processes released at one moment, each typing its own cell: without the lock
  // each reads the same old file and the last save wins. With it they take turns; one
  // that waits too long on a busy machine is refused and says so.
  const std::string go = dir.str() + "/go";
  std::string cmd;
  for (int i = 0; i < 6; ++i)
    cmd += "(while [ ! -e " + go + " ]; do sleep 0.01; done; " + tool() + "set " + f + " 甲班!B" +
           std::to_string(i + 2) + "=学生" + std::to_string(i) + " >" + dir.str() + "/out" +
           std::to_string(i) + " 2>&1; echo $? >" + dir.str() + "/code" + std::to_string(i) +
           ") & ";
  cmd += "sleep 0.3; touch " + go + "; wait";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int landed = 0;
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i);
    std::string value = cell(f, "甲班!B" + std::to_string(i + 2));
    if (bytes(dir.str() + "/code" + n) == "0\n") {
      EXPECT_EQ(value, "学生" + n) << "an update reported as saved was lost";
      ++landed;
    } else {
      EXPECT_NE(bytes(dir.str() + "/out" + n).find("正被另一个 scorvane 命令使用"),
                std::string::npos);
    }
  }
  EXPECT_GE(landed, 1);
  EXPECT_FALSE(fs::exists(fileio::FileLock::lock_path(f))) << "the lock file goes with the lock";
}

TEST(FileSafety, ABusyWorkbookIsRefusedClearlyAndLeftAlone) {
  TempDir dir("safety_busy");
  std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  std::string before = bytes(f);
  {
    auto held = fileio::FileLock::acquire(f, std::chrono::milliseconds(0));
    ASSERT_TRUE(held);
    auto start = std::chrono::steady_clock::now();
    Result r = scorvane("set " + f + " 设置!G5=期末");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("正被另一个 scorvane 命令使用"), std::string::npos) << r.out;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "waits first";
    EXPECT_EQ(bytes(f), before);
  }
  EXPECT_EQ(scorvane("set " + f + " 设置!G5=期末").code, 0);
  EXPECT_EQ(cell(f, "设置!G5"), "期末");
}

TEST(FileSafety, AFullDiskLeavesTheWorkbookAndEarlierBackupsWhole) {
  TempDir dir("safety_full");
  std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  ASSERT_EQ(scorvane("set " + f + " 设置!G5=期中").code, 0);
  auto backups = fileio::list_backups(f);
  ASSERT_EQ(backups.size(), 1u);
  std::string workbook = bytes(f), backup = bytes(backups[0]);
  // Writes past 8 KB fail as on a full disk (the signal ignored, the write refused).
  std::string cmd =
      "cd / && SCORVANE_SETTINGS= HOME=/nonexistent bash -c \"trap '' XFSZ; ulimit -f 8; exec " +
      std::string(SCORVANE_BINARY_DIR) + "/scorvane set " + f + " 设置!G5=期末\" 2>&1";
  const Result run = run_shell(cmd);
  const std::string& out = run.out;
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(out.find("工作簿文件没有改动"), std::string::npos) << out;
  EXPECT_EQ(bytes(f), workbook);
  ASSERT_EQ(fileio::list_backups(f).size(), 1u) << "no partial backup under a backup's name";
  EXPECT_EQ(bytes(backups[0]), backup);
}

TEST(FileSafety, ReadOnlyOpenElsewhereAndLinkedWorkbooks) {
  TempDir dir("safety_files");
  std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f).code, 0);
  std::string before = bytes(f);

  fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Result ro = scorvane("set " + f + " 设置!G5=期末");
  EXPECT_EQ(ro.code, 1);
  EXPECT_NE(ro.out.find("只读"), std::string::npos) << ro.out;
  EXPECT_EQ(bytes(f), before);
  EXPECT_TRUE(fileio::list_backups(f).empty()) << "a refused save adds no backup";
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);

  for (const std::string& lock : {dir.str() + "/.~lock.book.xlsx#", dir.str() + "/~$book.xlsx"}) {
    std::ofstream(lock) << "someone";
    Result open = scorvane("set " + f + " 设置!G5=期末");
    EXPECT_EQ(open.code, 1);
    EXPECT_NE(open.out.find("请先在那个程序中关闭它"), std::string::npos) << open.out;
    EXPECT_EQ(bytes(f), before);
    EXPECT_TRUE(fileio::list_backups(f).empty()) << "a refused save adds no backup";
    fs::remove(lock);
  }

  fs::create_directory(dir.str() + "/elsewhere");
  fs::create_symlink("../book.xlsx", dir.str() + "/elsewhere/link.xlsx");
  ASSERT_EQ(scorvane("set " + dir.str() + "/elsewhere/link.xlsx 设置!G5=期末").code, 0);
  EXPECT_TRUE(fs::is_symlink(dir.str() + "/elsewhere/link.xlsx"));
  EXPECT_EQ(cell(f, "设置!G5"), "期末") << "the real workbook changed";
}

TEST(FileSafety, ALinkPlantedInTheReportFolderIsReplacedNotWrittenThrough) {
  TempDir dir("safety_report_link");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班 --subjects 语文").code,
            0);
  ASSERT_EQ(scorvane("set " + f + " '甲班!B2=张三' '甲班!C2=90' '设置!C21=1'").code, 0);
  // Someone else's file, and a link to it under the name of the next report.
  const std::string victim = dir.str() + "/victim.txt";
  std::ofstream(victim) << "not yours";
  fs::create_directory(dir.str() + "/期中");
  const std::string report = dir.str() + "/期中/一中期中（甲班）成绩表.xlsx";
  fs::create_symlink("../victim.txt", report);

  Result r = scorvane("run " + f + " toclass");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(bytes(victim), "not yours");
  EXPECT_FALSE(fs::is_symlink(report));
  EXPECT_EQ(cell("'" + report + "'", "A3"), "1");
}

TEST(FileSafety, AWorkbookNameNearTheLimitIsLockedAndSaved) {
  // 245 bytes with ".xlsx": a name the file system takes, too long for ".NAME.lock".
  TempDir dir("safety_long_name");
  std::string stem;
  for (int i = 0; i < 80; ++i) stem += "名";
  const std::string f = dir.str() + "/" + stem + ".xlsx";
  const std::string g = dir.str() + "/" + stem + "x.xlsx";  // differs after the cut
  ASSERT_EQ(scorvane("new " + f).code, 0);
  EXPECT_NE(fileio::FileLock::lock_path(f), fileio::FileLock::lock_path(g));
  EXPECT_LE(fs::path(fileio::FileLock::lock_path(f)).filename().string().size(), 255u);
  Result r = scorvane("set '" + f + "' 设置!G5=期末");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(cell("'" + f + "'", "设置!G5"), "期末");
}

}  // namespace
