#include "fileio/safe_save.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "engine/address.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

// Temporary files are named ".NAME.scorvane-HHHH.PID-XXXXXX" (HHHH tells the machine,
// PID the process), so a later run can tell those of a process that is gone. On a
// shared folder a process id of another machine means nothing here: its files are
// left alone until they are a day old.
constexpr std::string_view kTempMark = ".scorvane-";
constexpr auto kForeignTempAge = std::chrono::hours(24);

// Four hex digits from the machine's name.
std::string host_tag() {
  static const std::string tag = [] {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>((h ^ (h >> 16)) & 0xFFFF));
    return std::string(buf);
  }();
  return tag;
}
// Room for the mark, the process id and mkstemp's letters within a 255-byte name.
constexpr std::size_t kMaxTempStem = 200;

std::string utf8_prefix(const std::string& s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The lock file another program keeps beside a document it has open.
std::string foreign_lock(const fs::path& file) {
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = file.filename().string();
  for (const std::string& lock : {".~lock." + name + "#", "~$" + name}) {
    if (exists_no_follow(folder / lock)) return lock;
  }
  return "";
}

// ".NAME.scorvane-HHHH.PID-XXXXXX" beside `file`, for mkstemp or mkdtemp.
std::string temp_pattern(const fs::path& file) {
  fs::path folder = file.parent_path();
  std::string stem = utf8_prefix(file.filename().string(), kMaxTempStem);
  return ((folder.empty() ? fs::path(".") : folder) /
          ("." + stem + std::string(kTempMark) + host_tag() + "." + std::to_string(::getpid()) +
           "-XXXXXX"))
      .string();
}

// The process's umask, read without changing it (umask() would, for every thread).
mode_t current_umask() {
  static const mode_t mask = [] {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned value = 0;
      bool found = false;
      while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "Umask: %o", &value) == 1;
      std::fclose(f);
      if (found) return static_cast<mode_t>(value);
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

void clean_folder_once(const fs::path& folder) {
  // Report files are finished on several threads at once.
  static std::mutex guard;
  static std::set<std::string> cleaned;
  std::error_code ec;
  std::string key = fs::absolute(folder.empty() ? fs::path(".") : folder, ec).string();
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(guard);
    first = cleaned.insert(key).second;
  }
  if (first) remove_stale_temporaries(key);
}

// Why `target` (reached as `shown`) must not be replaced; "" when it may be.
std::string refusal(const fs::path& shown, const fs::path& target) {
  struct stat st {};
  // Permissions are respected even where the process could override them.
  if (::stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
      ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
    return "文件是只读的；请先取消它的只读属性，或另存为其他文件";
  std::string lock = foreign_lock(target);
  if (lock.empty() && target != shown) lock = foreign_lock(shown);
  if (!lock.empty())
    return "文件正被其他程序打开（发现锁文件“" + lock + "”）；请先在那个程序中关闭它，再重试";
  return "";
}

void write_and_replace(const std::string& shown, const fs::path& target,
                       const std::function<void(const std::string&)>& write, unsigned mode_limit) {
  auto refuse = [&](const std::string& reason) {
    throw engine::Error("无法保存文件“" + shown + "”：" + reason);
  };
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) refuse(save_reason(EISDIR));
  if (std::string why = refusal(fs::path(shown), target); !why.empty()) refuse(why);

  fs::path folder = target.parent_path();
  clean_folder_once(folder);
  std::string pattern = temp_pattern(target);
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) refuse(save_reason(errno));
  ::close(fd);
  const std::string temp = pattern;
  try {
    write(temp);
    // New files get the usual permissions rather than mkstemp's private ones, and no
    // file more than the limit allows.
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());
    mode &= static_cast<mode_t>(07000 | (mode_limit & 0777));
    ::chmod(temp.c_str(), mode);
    int tfd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (tfd >= 0) {
      if (::fsync(tfd) != 0 && errno != EINVAL) {
        int e = errno;
        ::close(tfd);
        throw SaveError(save_reason(e));
      }
      ::close(tfd);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) throw SaveError(save_reason(errno));
    sync_folder(folder.string());
  } catch (const SaveError& e) {
    ::unlink(temp.c_str());
    refuse(e.what());
  } catch (const engine::Error& e) {
    ::unlink(temp.c_str());
    refuse(e.what());
  } catch (const std::bad_alloc&) {
    ::unlink(temp.c_str());
    refuse("内存不足");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string create_temporary(const std::string& file) {
  std::string pattern = temp_pattern(fs::path(file));
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw SaveError(save_reason(errno));
  ::close(fd);
  return pattern;
}

std::string replace_refusal(const std::string& path) {
  return refusal(fs::path(path), fs::path(save_target(path)));
}

unsigned file_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kAnyMode;
  return static_cast<unsigned>(st.st_mode & 0777);
}

void limit_mode(const std::string& path, unsigned mode_limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  const mode_t limited = st.st_mode & static_cast<mode_t>(07000 | (mode_limit & 0777));
  if (limited != (st.st_mode & 07777)) ::chmod(path.c_str(), limited);
}

std::string save_reason(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "权限不够";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case EROFS:
      return "磁盘是只读的";
    case ENOENT:
      return "文件夹不存在";
    case ENOTDIR:
      return "路径中有一部分不是文件夹";
    case EISDIR:
      return "该位置已有同名的文件夹";
    case ENAMETOOLONG:
      return "文件名太长";
    case ELOOP:
      return "符号链接层数太多";
    case EMFILE:
    case ENFILE:
      return "打开的文件太多";
    case EIO:
      return "磁盘读写出错";
    case ENOMEM:
      return "内存不足";
    case EBUSY:
    case ETXTBSY:
      return "文件正被占用";
    case EEXIST:
      return "文件已存在";
    case EXDEV:
      return "不能跨磁盘移动文件";
    case EFBIG:
      return "文件太大";
    default:
      return "系统错误（错误号 " + std::to_string(err) + "）";
  }
}

std::string save_target(const std::string& path) {
  fs::path p(path);
  // Links to links are followed to their end; a loop stops at the system's limit.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) return p.string();
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p.string();
}

int remove_stale_temporaries(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] != '.') continue;
    std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string::npos) continue;
    std::string rest = name.substr(mark + kTempMark.size());  // "HHHH.PID-XXXXXX"
    if (rest.size() < 5 + 1 + 7 || rest[4] != '.') continue;
    std::string tag = rest.substr(0, 4), id = rest.substr(5);
    std::size_t dash = id.find('-');
    // Files named after a temporary file (a library's own ".XXXXXX" beside it) count too.
    if (dash == std::string::npos || dash == 0 || id.size() < dash + 7) continue;
    if (id.find_first_not_of("0123456789") != dash) continue;
    if (tag == host_tag()) {
      long pid = std::strtol(id.c_str(), nullptr, 10);
      if (pid <= 0 || pid == ::getpid()) continue;
      if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    } else {
      auto written = it->last_write_time(ec);
      if (ec || fs::file_time_type::clock::now() - written < kForeignTempAge) continue;
    }
    if (it->is_symlink(ec)) continue;
    std::error_code rec;
    if (it->is_directory(ec) ? fs::remove_all(it->path(), rec) > 0
                             : ::unlink(it->path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

ScratchFolder::ScratchFolder(const std::string& file) {
  std::string pattern = temp_pattern(fs::path(file));
  if (!::mkdtemp(pattern.data())) throw SaveError(save_reason(errno));
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void safe_save(const std::string& path, const std::function<void(const std::string&)>& write,
               unsigned mode_limit) {
  if (path.empty()) throw engine::Error("无法保存文件“”：文件名为空");
  write_and_replace(path, fs::path(save_target(path)), write, mode_limit);
}

void replace_file(const std::string& path, const std::function<void(const std::string&)>& write,
                  unsigned mode_limit) {
  if (path.empty()) throw engine::Error("无法保存文件“”：文件名为空");
  write_and_replace(path, fs::path(path), write, mode_limit);
}

}  // namespace fileio
