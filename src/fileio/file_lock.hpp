#pragma once
// An advisory lock on a workbook between processes of this program: a lock file
// beside the real file (".NAME.scorvane.lock"), held from opening to saving, so two
// commands on one workbook never both read the old content and both save.

#include <chrono>
#include <memory>
#include <string>

namespace fileio {

class FileLock {
 public:
  // Waits up to `wait` for the lock; throws engine::Error in users' words when another
  // process keeps it. A folder where no lock file can be made (read-only) gives a
  // null lock: such a workbook can be read but not saved anyway.
  static std::unique_ptr<FileLock> acquire(const std::string& path, std::chrono::milliseconds wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // The lock file of `path`.
  static std::string lock_path(const std::string& path);

 private:
  FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace fileio
