#pragma once
// Backups of a workbook before it is saved over: complete copies in the folder
// "备份" beside the real file, named "NAME 2026-12-24 06.02.55.xlsx" (the original
// extension, so a double-click opens them), the newest ten kept. A backup counts only
// once the save it belongs to has put the new workbook in place.

#include <ctime>
#include <string>
#include <vector>

namespace fileio {

inline constexpr const char* kBackupFolder = "备份";
inline constexpr std::size_t kBackupsKept = 10;

// Why no backup of `path` can be made in its backup folder ("" when one can): a
// "备份" that is a symbolic link or not a folder is not this program's to write into.
std::string backup_folder_problem(const std::string& path);

// A copy of the file behind `path` as it is now, made before a save replaces it and
// kept out of the backups (a hidden temporary file in the backup folder) until
// commit(). Destroyed uncommitted, it is removed: a failed save changes nothing in
// the backup folder. The copy has the workbook's permission bits; a backup folder
// made for it, those of the workbook's folder. engine::Error when it cannot be made.
class PendingBackup {
 public:
  explicit PendingBackup(const std::string& path, std::time_t now = std::time(nullptr));
  ~PendingBackup();
  PendingBackup(const PendingBackup&) = delete;
  PendingBackup& operator=(const PendingBackup&) = delete;

  // Gives the copy its backup name, then removes the oldest backups beyond `keep`
  // (never this one). Returns the new backup's path.
  std::string commit(std::size_t keep = kBackupsKept);

 private:
  std::string path_, temp_, base_, ext_;
  bool committed_ = false;
};

// A backup made and committed at once (the file is not about to be replaced).
std::string write_backup(const std::string& path, std::time_t now = std::time(nullptr),
                         std::size_t keep = kBackupsKept);
// The backups of `path`, oldest first: regular files of this user named as backups
// (links and other files named like them do not count), by modification time.
std::vector<std::string> list_backups(const std::string& path);

}  // namespace fileio
