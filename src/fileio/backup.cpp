#include "fileio/backup.hpp"

#include <sys/stat.h>

#include <algorithm>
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

struct BackupName {
  std::string stamp;
  int number = 1;  // " (n)" for a second backup within one second
};

// "STEM STAMP.EXT" or "STEM STAMP (n).EXT"; false for any other name.
bool parse_backup(const std::string& name, const std::string& stem, const std::string& ext,
                  BackupName& out) {
  std::string prefix = stem + " ";
  if (name.size() < prefix.size() + kStampLength + ext.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - ext.size());
  out.stamp = middle.substr(0, kStampLength);
  for (std::size_t i = 0; i < kStampLength; ++i) {
    char c = out.stamp[i];
    bool digit_place = !(i == 4 || i == 7 || i == 10 || i == 13 || i == 16);
    if (digit_place ? (c < '0' || c > '9') : !(c == '-' || c == ' ' || c == '.')) return false;
  }
  std::string rest = middle.substr(kStampLength);
  if (rest.empty()) {
    out.number = 1;
    return true;
  }
  if (rest.size() < 4 || rest.compare(0, 2, " (") != 0 || rest.back() != ')') return false;
  std::string digits = rest.substr(2, rest.size() - 3);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out.number = std::stoi(digits);
  return true;
}

}  // namespace

std::vector<std::string> list_backups(const std::string& path) {
  fs::path real(save_target(path));
  fs::path folder = real.parent_path() / kBackupFolder;
  std::string stem = short_stem(real), ext = real.extension().string();
  std::vector<std::tuple<std::string, int, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    BackupName b;
    std::string name = it->path().filename().string();
    if (parse_backup(name, stem, ext, b))
      found.emplace_back(b.stamp, b.number, it->path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::get<2>(f));
  return out;
}

std::string write_backup(const std::string& path, std::time_t now, std::size_t keep) {
  fs::path real(save_target(path));
  fs::path folder = real.parent_path() / kBackupFolder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directory(folder, ec);
    if (!fs::is_directory(folder))
      throw engine::Error("无法建立备份文件夹“" + folder.string() + "”：" +
                          save_reason(ec ? ec.value() : ENOTDIR));
  }
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
  std::string base = short_stem(real) + " " + stamp;
  std::string ext = real.extension().string();
  fs::path target = folder / (base + ext);
  struct stat st {};
  for (int n = 2; ::lstat(target.c_str(), &st) == 0; ++n)
    target = folder / (base + " (" + std::to_string(n) + ")" + ext);

  replace_file(target.string(), [&](const std::string& temp) {
    std::error_code cec;
    fs::copy_file(real, temp, fs::copy_options::overwrite_existing, cec);
    if (cec) throw SaveError(save_reason(cec.value()));
  });

  // Only now that the new backup is complete do the oldest ones go.
  std::vector<std::string> all = list_backups(path);
  for (std::size_t i = 0; i + keep < all.size(); ++i) fs::remove(all[i], ec);
  return target.string();
}

}  // namespace fileio
