#include "fileio/safe_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "engine/address.hpp"

namespace fileio {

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
    default:
      return std::strerror(err);
  }
}

void safe_save(const std::string& path, const std::function<void(const std::string&)>& write) {
  namespace fs = std::filesystem;
  auto refuse = [&](const std::string& reason) {
    throw engine::Error("无法保存文件“" + path + "”：" + reason);
  };
  if (path.empty()) refuse("文件名为空");
  std::error_code ec;
  if (fs::is_directory(path, ec)) refuse(save_reason(EISDIR));
  fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string hidden = target.filename().string();
  hidden.insert(hidden.begin(), '.');
  hidden += ".XXXXXX";
  std::string pattern = (folder / hidden).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) refuse(save_reason(errno));
  ::close(fd);
  const std::string temp = pattern;
  try {
    write(temp);
    // New files get the usual permissions rather than mkstemp's private ones.
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ::chmod(temp.c_str(), mode);
    int tfd = ::open(temp.c_str(), O_RDONLY);
    if (tfd >= 0) {
      if (::fsync(tfd) != 0 && errno != EINVAL) {
        int e = errno;
        ::close(tfd);
        throw SaveError(save_reason(e));
      }
      ::close(tfd);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) throw SaveError(save_reason(errno));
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

}  // namespace fileio
