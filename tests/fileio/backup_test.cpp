// Backups before a save: complete .xlsx copies that open by double-click, the
// newest ten kept, never written through a link.

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(Backup, APlantedLinkAtTheBackupNameIsReplacedNotFollowed) {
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

}  // namespace
