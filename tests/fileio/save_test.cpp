// Saving: the file appears whole or not at all, and what it holds serves
// readers that do not recalculate.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_check.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/test_util.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Value;

std::vector<std::string> folder_entries(const TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.root()))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SafeSave, FailedWriteLeavesOldFileAndNoTemporary) {
  TempDir dir;
  std::string path = dir.path("old.xlsx");
  write_file(path, "old content");
  try {
    fileio::safe_save(path, [](const std::string& temp) {
      write_file(temp, "half of the new con");
      throw fileio::SaveError("磁盘空间不足");
    });
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()), "无法保存文件“" + path + "”：磁盘空间不足");
  }
  EXPECT_EQ(read_file(path), "old content");
  EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"old.xlsx"});
}

TEST(SafeSave, PackageCheckRefusesAPartThatDoesNotParse) {
  TempDir dir;
  std::string path = dir.path("book.xlsx");
  write_file(path, "old content");
  auto types = std::pair<std::string, std::string>{"[Content_Types].xml", "<Types/>"};
  for (const auto& bad : std::vector<std::vector<std::pair<std::string, std::string>>>{
           {types, {"xl/worksheets/sheet1.xml", "<worksheet><c>\x01</c></worksheet>"}},
           {types, {"xl/workbook.xml", "<workbook>"}},
           {{"xl/workbook.xml", "<workbook/>"}},
       }) {
    try {
      fileio::safe_save(path, [&](const std::string& temp) {
        write_file(temp, make_zip(bad));
        fileio::check_package(temp);
      });
      FAIL();
    } catch (const engine::Error& e) {
      EXPECT_NE(std::string(e.what()).find("完整性检查"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(path), "old content");
  }
}

// After the library wrote a package and we amended parts of it, only our parts are
// parsed again; the package must still open and hold its content types.
TEST(SafeSave, AmendedPackageCheckParsesTheAmendedParts) {
  TempDir dir;
  const std::string path = dir.path("book.xlsx");
  const std::pair<std::string, std::string> types{"[Content_Types].xml", "<Types/>"};
  const std::pair<std::string, std::string> good{"xl/worksheets/sheet1.xml", "<worksheet/>"};
  const std::pair<std::string, std::string> bad{"xl/worksheets/sheet2.xml", "<worksheet>"};
  struct Case {
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<std::string> amended;
    bool passes;
  };
  for (const Case& c : std::vector<Case>{
           {{types, good, bad}, {good.first}, true},
           {{types, good, bad}, {good.first, bad.first}, false},
           {{good}, {}, false},
       }) {
    write_file(path, make_zip(c.parts));
    try {
      fileio::check_amended_package(path, c.amended);
      EXPECT_TRUE(c.passes) << c.amended.size();
    } catch (const fileio::SaveError& e) {
      EXPECT_FALSE(c.passes) << e.what();
      EXPECT_NE(std::string(e.what()).find("完整性检查"), std::string::npos) << e.what();
    }
  }
}

auto write_new = [](const std::string& temp) { write_file(temp, "new"); };

TEST(SafeSave, ThroughASymbolicLinkTheRealFileIsReplacedInItsOwnFolder) {
  TempDir dir;
  fs::create_directory(dir.path("real"));
  write_file(dir.path("real/book.xlsx"), "old");
  fs::create_symlink("real/book.xlsx", dir.path("hop.xlsx"));
  fs::create_symlink("hop.xlsx", dir.path("link.xlsx"));  // a link to a link
  fileio::safe_save(dir.path("link.xlsx"), write_new);
  EXPECT_TRUE(fs::is_symlink(dir.path("link.xlsx")));
  EXPECT_EQ(read_file(dir.path("real/book.xlsx")), "new");
  EXPECT_EQ(fs::canonical(dir.path("link.xlsx")), fs::canonical(dir.path("real/book.xlsx")));

  // replace_file never writes through a link: the link itself is replaced.
  write_file(dir.path("victim"), "precious");
  fs::create_symlink("victim", dir.path("backup.xlsx"));
  fileio::replace_file(dir.path("backup.xlsx"), write_new);
  EXPECT_FALSE(fs::is_symlink(dir.path("backup.xlsx")));
  EXPECT_EQ(read_file(dir.path("victim")), "precious");
}

TEST(SafeSave, ReadOnlyFilesAndFilesOpenElsewhereAreNotReplaced) {
  TempDir dir;
  std::string path = dir.path("book.xlsx");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* reason;
  };
  const Case cases[] = {
      {"read-only", [&] { fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); },
       "只读"},
      {"office suite lock", [&] { write_file(dir.path(".~lock.book.xlsx#"), "x"); }, "其他程序"},
      {"owner file", [&] { write_file(dir.path("~$book.xlsx"), "x"); }, "其他程序"},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir.root())) fs::remove(e.path());
    write_file(path, "old");
    c.arrange();
    try {
      fileio::safe_save(path, write_new);
      ADD_FAILURE() << c.what;
    } catch (const engine::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(path), "old") << c.what;
    fs::permissions(path, fs::perms::owner_all);
  }
}

// A child process that starts saving `path`, leaves its temporary file (and the
// writer library's scratch folder) and then dies or waits to be killed.
pid_t start_save_and(const std::string& path, bool die) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    engine::Application app;
    engine::Workbook& wb = app.add_workbook();
    try {
      fileio::safe_save(path, [&](const std::string& temp) {
        write_file(temp, "partial");
        write_file(temp + ".zAb12c", "a library's own temporary beside it");
        fileio::ScratchFolder scratch(temp);
        write_file(scratch.path() + "/tmp.abcdefghij", "scratch");
        if (write(ready[1], "x", 1) != 1) _exit(2);
        if (die) _exit(0);  // killed mid-save: nothing is cleaned up
        for (;;) pause();
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    (void)wb;
    _exit(1);
  }
  close(ready[1]);
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1) << "the child saving " << path << " gave up";
  close(ready[0]);
  if (die) waitpid(pid, nullptr, 0);
  return pid;
}

std::vector<std::string> hidden_entries(const TempDir& dir) {
  std::vector<std::string> out;
  for (const std::string& e : folder_entries(dir))
    if (e[0] == '.') out.push_back(e);
  return out;
}

TEST(SafeSave, TemporariesOfAKilledRunAreRemovedByTheNextSave) {
  TempDir dir;
  pid_t live = start_save_and(dir.path("busy.xlsx"), false);
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{live};
  start_save_and(dir.path("killed.xlsx"), true);
  write_file(dir.path(".notes.scorvane-x"), "not ours");
  ASSERT_EQ(hidden_entries(dir).size(), 7u)  // 2 x (temporary, its neighbour, scratch), notes
      << ::testing::PrintToString(hidden_entries(dir));

  fileio::safe_save(dir.path("book.xlsx"), write_new);
  std::vector<std::string> left = hidden_entries(dir);
  EXPECT_EQ(left.size(), 4u);
  for (const std::string& e : left)
    EXPECT_TRUE(e.rfind(".busy.xlsx", 0) == 0 || e.rfind("..busy.xlsx", 0) == 0 ||
                e == ".notes.scorvane-x")
        << e;
}

TEST(SafeSave, RefusesFolderInTheWayAndMissingFolder) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  fs::create_directory(dir.path("taken.xlsx"));
  struct Case {
    std::string path, reason;
  } cases[] = {{dir.path("taken.xlsx"), "该位置已有同名的文件夹"},
               {dir.path("no/such/folder/x.xlsx"), "文件夹不存在"},
               {dir.path("taken.xlsx/../plain/x.xlsx"), "文件夹不存在"}};
  write_file(dir.path("plainfile"), "x");
  for (const auto& c : cases) {
    try {
      fileio::save_workbook(wb, c.path);
      ADD_FAILURE() << c.path;
    } catch (const engine::Error& e) {
      EXPECT_EQ(std::string(e.what()), "无法保存文件“" + c.path + "”：" + c.reason);
    }
  }
  try {
    fileio::save_workbook(wb, dir.path("plainfile/x.xlsx"));
    ADD_FAILURE();
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "无法保存文件“" + dir.path("plainfile/x.xlsx") + "”：路径中有一部分不是文件夹");
  }
  EXPECT_FALSE(wb.name() == "x.xlsx");
}

TEST(SafeSave, ReplacesExistingFileAndMarksSaved) {
  TempDir dir;
  std::string path = dir.path("book.xlsx");
  write_file(path, "old");
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  wb.sheet(0).set_value(1, 1, Value(7));
  EXPECT_FALSE(wb.saved);
  fileio::save_workbook(wb, path);
  EXPECT_TRUE(wb.saved);
  EXPECT_EQ(wb.full_name(), path);
  EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"book.xlsx"});
  EXPECT_EQ(fileio::read_xlsx(app, path)->sheet(0).value(1, 1), Value(7));
}

// Readers that do not recalculate show the results stored with the formulas.
TEST(Writer, StoresFormulaResultsAndMergedFirstCells) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  s.set_value(1, 1, Value(4));
  s.set_formula(1, 2, "=A1*2.5");
  s.set_formula(1, 3, "=\"分\"&A1");
  s.set_formula(1, 4, "=1/0");
  s.set_value(3, 1, Value("合并后的标题"));
  s.merge(engine::Rect{3, 1, 3, 4});
  std::string path = dir.path("f.xlsx");
  fileio::write_xlsx(wb, path);
  std::string sheet;
  for (auto& [name, data] : unzip(path))
    if (name == "xl/worksheets/sheet1.xml") sheet = data;
  EXPECT_NE(sheet.find("<f>A1*2.5</f><v>10</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<f>\"分\"&amp;A1</f><v>分4</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<f>1/0</f><v>#DIV/0!</v>"), std::string::npos);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).value(3, 1), Value("合并后的标题"));
  EXPECT_TRUE(back->sheet(0).value(3, 2).is_empty());
}

}  // namespace

namespace {

TEST(Messages, SystemErrorsAreToldInChinese) {
  for (int err = 1; err < 134; ++err) {
    std::string why = fileio::save_reason(err);
    EXPECT_EQ(std::count_if(why.begin(), why.end(), [](char c) { return std::isalpha(c); }), 0)
        << err << ": " << why;
  }
}

TEST(Messages, QuotedInputIsCutAtAHundredCharacters) {
  EXPECT_EQ(engine::quote_input("短"), "短");
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "字";
  EXPECT_EQ(engine::quote_input(hundred), hundred);
  EXPECT_EQ(engine::quote_input(hundred + "多"), hundred + "…");
  EXPECT_EQ(engine::quote_input(std::string(4u << 20, 'a')).size(), 100u + std::string("…").size());
}

}  // namespace
