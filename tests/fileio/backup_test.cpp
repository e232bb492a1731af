// Backups before a save: complete .xlsx copies that open by double-click, the
// newest ten kept, never written through a link, counted only once committed.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/address.hpp"
#include "fileio/backup.hpp"
#include "fileio/test_util.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Backup, TenNewestCopiesAreKeptInTheBackupFolder) {
  TempDir dir;
  std::string book = dir.path("成绩.xlsx");
  const std::time_t t0 = 1'800'000'000;
  std::vector<std::string> made;
  for (int i = 0; i < 12; ++i) {
    write_file(book, "version " + std::to_string(i));
    // Two within one second on purpose: the second gets its own name.
    made.push_back(fileio::write_backup(book, t0 + i / 2 * 2 + (i == 11 ? 1 : 0)));
  }
  std::vector<std::string> kept = fileio::list_backups(book);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept, std::vector<std::string>(made.begin() + 2, made.end())) << "oldest two went";
  EXPECT_EQ(read_file(kept.back()), "version 11");
  EXPECT_EQ(read_file(kept.front()), "version 2");
  for (const auto& k : kept) {
    EXPECT_EQ(fs::path(k).parent_path(), dir.root() / fileio::kBackupFolder);
    EXPECT_EQ(fs::path(k).extension(), ".xlsx");
    EXPECT_EQ(fs::path(k).filename().string().rfind("成绩 20", 0), 0u) << k;
  }
  EXPECT_NE(made[1].find(" (2).xlsx"), std::string::npos) << made[1];
}

TEST(Backup, APlantedLinkAtTheBackupNameIsNeverWrittenThrough) {
  TempDir dir;
  std::string book = dir.path("book.xlsx");
  write_file(book, "old workbook");
  write_file(dir.path("victim"), "precious");
  const std::time_t t = 1'800'000'000;
  std::string first = fileio::write_backup(book, t);
  fs::remove(first);
  fs::create_symlink(dir.path("victim"), first);  // same name, now a link
  std::string second = fileio::write_backup(book, t);
  EXPECT_EQ(read_file(dir.path("victim")), "precious");
  EXPECT_EQ(read_file(second), "old workbook");
  EXPECT_FALSE(fs::is_symlink(second));
}

unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Backup, NamesThatClaimAnotherTimeAndLinksNamedLikeBackupsDoNotDecide) {
  TempDir dir;
  std::string book = dir.path("成绩.xlsx");
  write_file(book, "now");
  write_file(dir.path("victim"), "precious");
  const fs::path folder = dir.root() / fileio::kBackupFolder;
  fs::create_directory(folder);
  // Ten real backups named in 2099 (a clock that was wrong once), made over the last
  // ten days; a link named like one more.
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 10; ++i) {
    const std::string f =
        (folder / ("成绩 2099-01-01 00.00.0" + std::to_string(i) + ".xlsx")).string();
    write_file(f, "old " + std::to_string(i));
    fs::last_write_time(f, now - std::chrono::hours(24 * (10 - i)));
  }
  const fs::path link = folder / "成绩 2000-01-01 00.00.00.xlsx";
  fs::create_symlink(dir.path("victim"), link);

  const std::string made = fileio::write_backup(book);
  ASSERT_TRUE(fs::is_regular_file(made)) << "the backup just made is kept";
  EXPECT_EQ(read_file(made), "now");
  std::vector<std::string> kept = fileio::list_backups(book);
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.back(), made) << "newest by its time, whatever the others' names say";
  EXPECT_FALSE(fs::exists(folder / "成绩 2099-01-01 00.00.00.xlsx")) << "the oldest went";
  EXPECT_TRUE(fs::exists(folder / "成绩 2099-01-01 00.00.01.xlsx"));
  EXPECT_TRUE(fs::is_symlink(link)) << "a link is neither counted nor removed";
  EXPECT_EQ(read_file(dir.path("victim")), "precious");
}

TEST(Backup, AnUncommittedBackupLeavesTheFolderAsItWas) {
  TempDir dir;
  std::string book = dir.path("book.xlsx");
  write_file(book, "v1");
  fileio::write_backup(book, 1'800'000'000);
  const fs::path folder = dir.root() / fileio::kBackupFolder;
  const auto before = names_in(folder);
  write_file(book, "v2");
  { fileio::PendingBackup pending(book, 1'800'000'100); }  // the save failed
  EXPECT_EQ(names_in(folder), before);
  fileio::PendingBackup pending(book, 1'800'000'200);
  const std::string made = pending.commit();
  EXPECT_EQ(read_file(made), "v2");
  EXPECT_EQ(names_in(folder).size(), before.size() + 1) << "no temporary file left beside it";
}

TEST(Backup, ALinkedOrFileBackupFolderIsRefusedAndNothingIsWrittenThere) {
  TempDir dir;
  std::string book = dir.path("book.xlsx");
  write_file(book, "grades");
  fs::create_directory(dir.path("elsewhere"));
  fs::create_directory_symlink(dir.path("elsewhere"), dir.path(fileio::kBackupFolder));
  try {
    fileio::write_backup(book);
    ADD_FAILURE() << "backed up through a link";
  } catch (const engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("是一个符号链接"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_empty(dir.path("elsewhere")));
  fs::remove(dir.path(fileio::kBackupFolder));
  write_file(dir.path(fileio::kBackupFolder), "a file");
  EXPECT_NE(fileio::backup_folder_problem(book).find("是一个文件而不是备份文件夹"),
            std::string::npos);
  EXPECT_THROW(fileio::write_backup(book), engine::Error);
  EXPECT_EQ(read_file(dir.path(fileio::kBackupFolder)), "a file");
}

TEST(Backup, CopiesAreNoMoreReadableThanTheWorkbook) {
  TempDir dir;
  fs::create_directory(dir.path("private"));
  ::chmod(dir.path("private").c_str(), 0750);
  std::string book = dir.path("private/book.xlsx");
  write_file(book, "grades");
  ::chmod(book.c_str(), 0600);
  const std::string made = fileio::write_backup(book);
  EXPECT_EQ(mode_of(made), 0600u);
  EXPECT_EQ(mode_of(dir.path("private/") + fileio::kBackupFolder), 0750u)
      << "the folder as the workbook's own";
}

}  // namespace
