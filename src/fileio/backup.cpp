#include "fileio/backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <tuple>

#include "engine/address.hpp"
#include "fileio/safe_save.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

// Long workbook names are shortened in backup names, which must stay within the
// 255-byte limit together with the time stamp and a temporary file's suffix.
constexpr std::size_t kMaxStemBytes = 150;
constexpr std::size_t kStampLength = 19;  // "2026-12-24 06.02.55"

std::string short_stem(const fs::path& file) {
  std::string stem = file.stem().string();
  if (stem.size() <= kMaxStemBytes) return stem;
  std::size_t cut = kMaxStemBytes;
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  return stem.substr(0, cut);
}

// "STEM STAMP.EXT" or "STEM STAMP (n).EXT" (a second backup within one second).
bool is_backup_name(const std::string& name, const std::string& stem, const std::string& ext) {
  std::string prefix = stem + " ";
  if (name.size() < prefix.size() + kStampLength + ext.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
  for (std::size_t i = 0; i < kStampLength; ++i) {
    char c = middle[i];
    bool digit_place = !(i == 4 || i == 7 || i == 10 || i == 13 || i == 16);
    if (digit_place ? (c < '0' || c > '9') : !(c == '-' || c == ' ' || c == '.')) return false;
  }
  std::string rest = middle.substr(kStampLength);
  if (rest.empty()) return true;
  if (rest.size() < 4 || rest.compare(0, 2, " (") != 0 || rest.back() != ')') return false;
  std::string digits = rest.substr(2, rest.size() - 3);
  return !digits.empty() && digits.size() <= 6 &&
         digits.find_first_not_of("0123456789") == std::string::npos;
}

fs::path backup_folder(const std::string& path) {
  fs::path folder = fs::path(save_target(path)).parent_path();
  return (folder.empty() ? fs::path(".") : folder) / kBackupFolder;
}

// The backup folder, made when missing with the permissions of the folder it is in.
fs::path ready_backup_folder(const std::string& path) {
  if (std::string why = backup_folder_problem(path); !why.empty()) throw engine::Error(why);
  fs::path folder = backup_folder(path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) return folder;
  struct stat parent {};
  const fs::path above = folder.parent_path();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw engine::Error("无法建立备份文件夹“" + folder.string() + "”：" + save_reason(errno));
  if (::stat(above.c_str(), &parent) == 0) ::chmod(folder.c_str(), parent.st_mode & 07777);
  if (std::string why = backup_folder_problem(path); !why.empty()) throw engine::Error(why);
  return folder;
}

}  // namespace

std::string backup_folder_problem(const std::string& path) {
  const fs::path folder = backup_folder(path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "";
  if (S_ISLNK(st.st_mode))
    return "备份文件夹“" + folder.string() +
           "”是一个符号链接，不是本程序建立的文件夹，本程序不向其中写入备份；"
           "请把它改名或移走（本程序会重新建立备份文件夹），再重试";
  if (!S_ISDIR(st.st_mode))
    return "“" + folder.string() + "”是一个文件而不是备份文件夹；请把它改名或移走，再重试";
  return "";
}

std::vector<std::string> list_backups(const std::string& path) {
  fs::path real(save_target(path));
  fs::path folder = backup_folder(path);
  std::string stem = short_stem(real), ext = real.extension().string();
  // (modification time, name): the time tells the order, whatever a name claims.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_backup_name(it->path().filename().string(), stem, ext)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    found.emplace_back(st.st_mtim.tv_sec, st.st_mtim.tv_nsec, it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::get<2>(f));
  return out;
}

PendingBackup::PendingBackup(const std::string& path, std::time_t now) : path_(path) {
  const fs::path real(save_target(path));
  const fs::path folder = ready_backup_folder(path);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  base_ = (folder / (short_stem(real) + " " + stamp)).string();
  ext_ = real.extension().string();
  auto fail = [&](const std::string& reason) {
    throw engine::Error("无法保存文件“" + base_ + ext_ + "”：" + reason);
  };
  try {
    temp_ = create_temporary(base_ + ext_);
  } catch (const SaveError& e) {
    fail(e.what());
  }
  std::error_code ec;
  fs::copy_file(real, temp_, fs::copy_options::overwrite_existing, ec);
  int err = ec.value();
  if (!ec) {
    ::chmod(temp_.c_str(), static_cast<mode_t>(file_mode(real.string())));
    int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (fd >= 0) ::close(fd);
  }
  if (err != 0) {
    ::unlink(temp_.c_str());
    fail(save_reason(err));
  }
}

PendingBackup::~PendingBackup() {
  if (!committed_) ::unlink(temp_.c_str());
}

std::string PendingBackup::commit(std::size_t keep) {
  // A name nobody has taken: link() never replaces one (a link planted there stays as
  // it is, and the backup takes the next name).
  std::string target = base_ + ext_;
  for (int n = 2;; ++n) {
    if (::link(temp_.c_str(), target.c_str()) == 0) break;
    const int err = errno;
    struct stat st {};
    if (err != EEXIST && ::lstat(target.c_str(), &st) != 0) {
      // A file system without hard links: a rename, where the name is still free.
      if (::rename(temp_.c_str(), target.c_str()) != 0)
        throw engine::Error("无法保存文件“" + target + "”：" + save_reason(errno));
      break;
    }
    target = base_ + " (" + std::to_string(n) + ")" + ext_;
  }
  ::unlink(temp_.c_str());
  committed_ = true;
  sync_folder(fs::path(target).parent_path().string());

  std::vector<std::string> others = list_backups(path_);
  std::erase(others, target);
  const std::size_t room = std::max<std::size_t>(keep, 1) - 1;  // beside the new one
  std::error_code ec;
  for (std::size_t i = 0; i + room < others.size(); ++i) fs::remove(others[i], ec);
  return target;
}

std::string write_backup(const std::string& path, std::time_t now, std::size_t keep) {
  return PendingBackup(path, now).commit(keep);
}

}  // namespace fileio
