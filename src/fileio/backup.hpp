#pragma once
// Backups of a workbook before it is saved over: complete copies in the folder
// "备份" beside the real file, named "NAME 2026-12-24 06.02.55.xlsx" (the original
// extension, so a double-click opens them), the newest ten kept.

#include <ctime>
#include <string>
#include <vector>

namespace fileio {

inline constexpr const char* kBackupFolder = "备份";
inline constexpr std::size_t kBackupsKept = 10;

// Copies the file behind `path` into a new backup (temporary file, sync, rename;
// never through a link), then removes the oldest backups of that file beyond
// `keep`. Returns the new backup's path; engine::Error when it cannot be written,
// in which case every earlier backup is still there.
std::string write_backup(const std::string& path, std::time_t now = std::time(nullptr),
                         std::size_t keep = kBackupsKept);
// The backups of `path`, oldest first.
std::vector<std::string> list_backups(const std::string& path);

}  // namespace fileio
