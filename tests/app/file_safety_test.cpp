// The command line never loses the workbook or an update: concurrent commands are
// serialised by the workbook's lock, and a read-only workbook, a workbook open in
// another program and one reached through a symbolic link are each handled safely.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assistant_fixture.hpp"
#include "cli_run.hpp"
#include "engine/application.hpp"
#include "fileio/backup.hpp"
#include "fileio/file_lock.hpp"
#include "fileio/fileio.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/zip_archive.hpp"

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

// The tool under a file-size limit of `kb` KB: writes past it fail as on a full disk.
Result limited(int kb, const std::string& args) {
  return run_shell(
      "cd / && SCORVANE_SETTINGS= HOME=/nonexistent bash -c \"trap '' XFSZ; ulimit -f " +
      std::to_string(kb) + "; exec " + std::string(SCORVANE_BINARY_DIR) + "/scorvane " + args +
      "\" 2>&1 </dev/null");
}

// The backups of `f`: name and bytes.
std::vector<std::pair<std::string, std::string>> backup_state(const std::string& f) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& b : fileio::list_backups(f)) out.emplace_back(b, bytes(b));
  return out;
}

// Text that compresses badly: Han characters from a fixed pseudo-random sequence.
std::string noise_text(std::size_t chars) {
  std::string out;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < chars; ++i) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t cp = 0x4E00 + (x >> 8) % 0x5000;
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(FileSafety, SavesThatFailAtWriteTimeLeaveEveryBackupAsItWas) {
  TempDir dir("safety_failed_writes");
  std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  for (const char* exam : {"期中", "期末", "月考"})
    ASSERT_EQ(scorvane("set " + f + " 设置!G5=" + exam).code, 0);
  const auto backups = backup_state(f);
  ASSERT_EQ(backups.size(), 3u);
  const std::string workbook = bytes(f);
  // Room for a copy of the workbook as it is, not for the new one with 30,000 more
  // characters: the backup can be made, the save then fails.
  const int kb = static_cast<int>(workbook.size() / 1024) + 8;
  for (int i = 0; i < 3; ++i) {
    Result r = limited(kb, "set " + f + " '甲班!B2=" + noise_text(30000) + "'");
    EXPECT_EQ(r.code, 1) << r.out.substr(0, 600);
    EXPECT_NE(r.out.find("工作簿文件没有改动"), std::string::npos) << r.out.substr(0, 600);
    EXPECT_EQ(bytes(f), workbook);
    EXPECT_EQ(backup_state(f), backups) << "failed save " << i << " changed the backups";
  }
  const fs::directory_iterator folder(dir.str() + "/" + fileio::kBackupFolder);
  EXPECT_EQ(std::distance(fs::begin(folder), fs::end(folder)), 3)
      << "no temporary copy left in the backup folder";
}

TEST(FileSafety, NoSaveHoldsForASaveTheCommandAsksForAndEverySaveKeepsABackup) {
  TempDir dir("safety_no_save");
  ASSERT_EQ(scorvane("demo " + dir.str() + " --classes 2 --students 5").code, 0);
  const std::string f = dir.str() + "/成绩分析助手（演示）.xlsx";
  const std::string before = bytes(f);
  const auto backups = backup_state(f);
  // 一键分析 asks whether to sort and then whether to save the assistant now: yes, yes.
  Result no_save = scorvane("run '" + f + "' 一键分析 --no-save --answer yes,yes");
  EXPECT_EQ(no_save.code, 0) << no_save.out;
  EXPECT_NE(no_save.out.find("你需要现在保存一次本助手吗"), std::string::npos) << no_save.out;
  EXPECT_NE(no_save.out.find("按 --no-save 没有保存工作簿"), std::string::npos) << no_save.out;
  EXPECT_EQ(bytes(f), before);
  EXPECT_EQ(backup_state(f), backups);

  Result saved = scorvane("run '" + f + "' 一键分析 --answer yes,yes");
  EXPECT_EQ(saved.code, 0) << saved.out;
  const auto after = fileio::list_backups(f);
  ASSERT_GT(after.size(), backups.size());
  EXPECT_EQ(bytes(after.back()), before) << "the command's own save kept the file it replaced";
  EXPECT_NE(saved.out.find("已保存工作簿（原文件保留为备份“" + after.back() + "”）"),
            std::string::npos)
      << saved.out;
}

TEST(FileSafety, AnotherProgramsLockIsSeenBeforeTheCommandChangesAnything) {
  TempDir dir("safety_lock_first");
  ASSERT_EQ(scorvane("demo " + dir.str() + " --classes 2 --students 5").code, 0);
  const std::string f = dir.str() + "/成绩分析助手（演示）.xlsx";
  const std::string before = bytes(f);
  std::ofstream(dir.str() + "/.~lock.成绩分析助手（演示）.xlsx#") << "someone";
  Result r = scorvane("run '" + f + "' 将本次成绩存入历次成绩表");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("存入成功"), std::string::npos)
      << "told of success, then refused: " << r.out;
  EXPECT_NE(r.out.find("发现锁文件“.~lock.成绩分析助手（演示）.xlsx#”"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("命令没有运行"), std::string::npos) << r.out;
  EXPECT_EQ(bytes(f), before);
  Result shell = cli_run::shell_session("'" + f + "'", "q\\n");
  EXPECT_NE(shell.out.find("本次会话中对工作簿的改动不能保存"), std::string::npos) << shell.out;
  // Reports only, nothing saved: the command runs.
  Result reports = scorvane("run '" + f + "' 分班成绩报表 --no-save");
  EXPECT_EQ(reports.code, 0) << reports.out;
  EXPECT_EQ(bytes(f), before);
}

TEST(FileSafety, RunTellsOnlyTheReportFilesItReallyWrote) {
  TempDir dir("safety_report_told");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(
      scorvane("new " + f + " --unit 一中 --exam 期中 --classes 丙班,甲班,乙班 --subjects 语文")
          .code,
      0);
  ASSERT_EQ(scorvane("set " + f +
                     " 丙班!B2=甲 丙班!C2=1 甲班!B2=乙 甲班!C2=2 乙班!B2=丙 乙班!C2=3 设置!C21=1 "
                     "设置!C22=1 设置!C23=1")
                .code,
            0);
  const std::string folder = dir.str() + "/期中/";
  auto report = [&](const std::string& cls) {
    return folder + "一中期中（" + cls + "）成绩表.xlsx";
  };
  // In pinyin order: 丙班, 甲班, 乙班. The second is open in another program.
  fs::create_directories(folder);
  std::ofstream(folder + ".~lock.一中期中（甲班）成绩表.xlsx#") << "someone";
  Result locked = scorvane("run " + f + " 分班成绩报表");
  EXPECT_EQ(locked.code, 1);
  EXPECT_NE(locked.out.find("已写入：" + report("丙班") + "\n"), std::string::npos) << locked.out;
  EXPECT_EQ(locked.out.find("已写入：" + report("甲班")), std::string::npos) << locked.out;
  EXPECT_EQ(locked.out.find("已写入：" + report("乙班")), std::string::npos) << locked.out;
  EXPECT_NE(locked.out.find("无法保存文件“" + report("甲班") + "”：文件正被其他程序打开"),
            std::string::npos)
      << "the failed file is the one named: " << locked.out;
  EXPECT_FALSE(fs::exists(report("甲班")));
  fs::remove(folder + ".~lock.一中期中（甲班）成绩表.xlsx#");

  // Every file fails as it is finished in the background (a full disk): none is told
  // as written, each is told as not written, and that the one there is older.
  ASSERT_EQ(scorvane("run " + f + " 分班成绩报表").code, 0);
  Result full = limited(4, "run " + f + " 分班成绩报表");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.out.find("已写入："), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("都不是这次生成的"), std::string::npos) << full.out;
  for (const char* cls : {"丙班", "甲班", "乙班"})
    EXPECT_NE(full.out.find("没有写入：" + report(cls) + "（文件夹中的同名文件是以前生成的）"),
              std::string::npos)
        << full.out;
}

TEST(FileSafety, FilesWrittenFromAPrivateWorkbookArePrivate) {
  TempDir dir("safety_modes");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --unit 一中 --exam 期中 --classes 甲班 --subjects 语文").code,
            0);
  ASSERT_EQ(scorvane("set " + f + " 甲班!B2=张三 甲班!C2=90 设置!C21=1").code, 0);
  ::chmod(f.c_str(), 0600);
  ASSERT_EQ(scorvane("set " + f + " 设置!G5=期末").code, 0);
  EXPECT_EQ(mode_of(f), 0600u);
  EXPECT_EQ(mode_of(fileio::list_backups(f).back()), 0600u) << "the backup of a private workbook";
  ASSERT_EQ(scorvane("run " + f + " 分班成绩报表").code, 0);
  EXPECT_EQ(mode_of(dir.str() + "/期末/一中期末（甲班）成绩表.xlsx") & 077, 0u);
}

TEST(FileSafety, AnyCommandRemovesWhatAKilledReportRunLeft) {
  TempDir dir("safety_stale");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --exam 期中").code, 0);
  fs::create_directories(dir.str() + "/期中");
  // A report run that made its temporary file and was gone before it finished.
  const pid_t child = fork();
  if (child == 0) {
    fileio::create_temporary(dir.str() + "/期中/一中期中（甲班）成绩表.xlsx");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto hidden = [&] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir.str() + "/期中"))
      n += e.path().filename().string().find(".scorvane-") != std::string::npos;
    return n;
  };
  ASSERT_EQ(hidden(), 1u);
  EXPECT_EQ(scorvane("menu " + f).code, 0);
  EXPECT_EQ(hidden(), 0u);
}

TEST(FileSafety, TextsLongerThanACellHoldsAreRefusedOrAskedAbout) {
  TempDir dir("safety_long_text");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  const std::string before = bytes(f);
  Result typed = scorvane("set " + f + " '甲班!B2=" + std::string(40000, 'x') + "'");
  EXPECT_EQ(typed.code, 1);
  EXPECT_NE(
      typed.out.find("单元格 甲班!B2 的文字有 40000 个字符，超过单元格最多能保存的 32767 个字符"),
      std::string::npos)
      << typed.out.substr(0, 400);
  EXPECT_EQ(bytes(f), before);

  // A file that holds such a text (another program wrote it): the save asks first.
  {
    engine::Application app;
    engine::Workbook& wb = fileio::open_workbook(app, f);
    wb.sheet_named("甲班").set_value(3, 2, engine::Value(std::string(40000, 'y')));
    fileio::save_workbook(wb, f);
    // The writer cuts it: the file gets it whole by hand.
    fileio::ZipWriter zip(f, false);
    std::string strings = zip.read("xl/sharedStrings.xml");
    strings.replace(strings.find(std::string(32767, 'y')), 32767, std::string(40000, 'y'));
    zip.put("xl/sharedStrings.xml", strings);
    zip.close();
  }
  ASSERT_EQ(cell(f, "甲班!B3").size(), 40000u);
  const std::string holding = bytes(f);
  Result asked = scorvane("set " + f + " 甲班!B2=张三");
  EXPECT_EQ(asked.code, 1);
  EXPECT_NE(asked.out.find("单元格 B3 的文字有 40000 个字符，单元格最多保存 32767 个"),
            std::string::npos)
      << asked.out;
  EXPECT_EQ(bytes(f), holding) << "nothing is cut without a yes";
  EXPECT_EQ(scorvane("set " + f + " 甲班!B2=张三 --answer yes").code, 0);
  EXPECT_EQ(cell(f, "甲班!B3"), std::string(32767, 'y'));
}

TEST(FileSafety, ARepairedWorkbookIsSavedOverOnlyWhenTheUserSaysSo) {
  TempDir dir("safety_repaired");
  const std::string f = dir.str() + "/book.xlsx";
  ASSERT_EQ(scorvane("new " + f + " --classes 甲班 --subjects 语文").code, 0);
  {
    // A cell in row 0, which another program wrote and others drop.
    fileio::ZipWriter zip(f, false);
    std::string sheet = zip.read("xl/worksheets/sheet1.xml");
    sheet.insert(sheet.find("<sheetData>") + 11, "<row r=\"0\"><c r=\"A0\"><v>1</v></c></row>");
    zip.put("xl/worksheets/sheet1.xml", sheet);
    zip.close();
  }
  const std::string damaged = bytes(f);
  Result asked = scorvane("set " + f + " 设置!G5=期末");
  EXPECT_EQ(asked.code, 1);
  EXPECT_NE(asked.out.find("有损坏之处，已按以下方式修复后打开：\n  · 工作表“设置”：第 0 行"),
            std::string::npos)
      << asked.out;
  EXPECT_NE(asked.out.find("保存会用修复后的内容替换原文件。仍要保存吗？"), std::string::npos)
      << asked.out;
  EXPECT_EQ(bytes(f), damaged);
  Result yes = scorvane("set " + f + " 设置!G5=期末 --answer yes");
  EXPECT_EQ(yes.code, 0) << yes.out;
  EXPECT_EQ(cell(f, "设置!G5"), "期末");
  EXPECT_EQ(scorvane("set " + f + " 设置!G5=月考").out.find("损坏"), std::string::npos)
      << "the file holds the repair now";
}

}  // namespace
