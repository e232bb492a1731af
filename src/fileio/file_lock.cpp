#include "fileio/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "engine/address.hpp"
#include "fileio/safe_save.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

// A file name holds at most 255 bytes; a workbook name near that keeps its lock
// beside it under a shortened name that still tells workbooks apart.
constexpr std::size_t kMaxFileName = 255;
constexpr std::size_t kShortLockStem = 200;

std::string short_stem(const std::string& name) {
  std::size_t cut = kShortLockStem;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a of the whole name
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  static const char kHex[] = "0123456789abcdef";
  std::string out = name.substr(0, cut);
  out += '~';
  for (int i = 60; i >= 0; i -= 4) out += kHex[(h >> i) & 0xF];
  return out;
}

}  // namespace

std::string FileLock::lock_path(const std::string& path) {
  fs::path real(save_target(path));
  fs::path folder = real.parent_path();
  if (folder.empty()) folder = ".";
  static const std::string kSuffix = ".scorvane.lock";
  std::string file = real.filename().string();
  if (1 + file.size() + kSuffix.size() > kMaxFileName) file = short_stem(file);
  // Built by appending: GCC 12 misreads `"." + name` as an overlapping copy (-Wrestrict).
  std::string name(1, '.');
  name += file;
  name += kSuffix;
  return (folder / name).string();
}

std::unique_ptr<FileLock> FileLock::acquire(const std::string& path,
                                            std::chrono::milliseconds wait) {
  const std::string lock = lock_path(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EACCES || errno == EROFS || errno == EPERM) return nullptr;
      if (errno == ENOENT) return nullptr;  // no folder: opening will say so
      throw engine::Error("无法锁定工作簿“" + path + "”：" + save_reason(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before us removes the file as it lets go; a lock on a removed
      // file guards nothing, so start again on the file now there.
      struct stat held {
      }, now{};
      if (::fstat(fd, &held) == 0 && ::lstat(lock.c_str(), &now) == 0 &&
          held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
        return std::unique_ptr<FileLock>(new FileLock(fd, lock));
      }
      ::close(fd);
      continue;
    }
    int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK)
      throw engine::Error("无法锁定工作簿“" + path + "”：" + save_reason(err));
    if (std::chrono::steady_clock::now() >= deadline) {
      throw engine::Error("工作簿“" + fs::path(path).filename().string() +
                          "”正被另一个 scorvane 命令使用；请等那个命令结束后再试");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

FileLock::~FileLock() {
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace fileio
