#include "app/workbook_session.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "app/class_registration.hpp"
#include "app/file_commands.hpp"
#include "engine/address.hpp"
#include "engine/application.hpp"
#include "engine/fingerprint.hpp"
#include "fileio/backup.hpp"
#include "fileio/safe_save.hpp"
#include "host/automation.hpp"
#include "workbook/model.hpp"
#include "workbook/settings_buttons.hpp"

namespace app {

namespace {

std::unique_ptr<fileio::FileLock> lock_workbook(const std::string& file,
                                                std::chrono::milliseconds wait) {
  try {
    auto lock = fileio::FileLock::acquire(file, wait);
    std::filesystem::path folder = std::filesystem::path(fileio::save_target(file)).parent_path();
    if (folder.empty()) folder = ".";
    fileio::remove_stale_temporaries(folder.string());
    fileio::remove_stale_temporaries((folder / fileio::kBackupFolder).string());
    return lock;
  } catch (const engine::Error& e) {
    throw host::HostError(e.what());
  }
}

// The save's own refusals (a read-only file, one another program has open), asked
// before the backup: a refused save must not add a backup, which would push the
// oldest real one out of the kept ten.
void refuse_unreplaceable(const std::string& shown) {
  namespace fs = std::filesystem;
  const fs::path target = fileio::save_target(shown);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return;
  auto refuse = [&](const std::string& reason) {
    throw host::HostError("无法保存文件“" + shown + "”：" + reason);
  };
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
    refuse("文件是只读的；请先取消它的只读属性，或另存为其他文件");
  for (const fs::path& file : {target, fs::path(shown)}) {
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string name = file.filename().string();
    for (const std::string& lock : {".~lock." + name + "#", "~$" + name}) {
      std::error_code ec;
      if (fs::symlink_status(folder / lock, ec).type() != fs::file_type::not_found && !ec)
        refuse("文件正被其他程序打开（发现锁文件“" + lock + "”）；请先在那个程序中关闭它，再重试");
    }
  }
}

}  // namespace

WorkbookSession::WorkbookSession(host::Ui& ui, host::Settings settings, const std::string& file,
                                 std::ostream& err, std::chrono::milliseconds lock_wait)
    : lock_(lock_workbook(file, lock_wait)),
      host_(ui, std::move(settings)),
      running_(host_),
      file_(file),
      err_(err) {
  register_classes();
  book_ = &host_.open(file);
  // Another program's re-save may have kept the settings sheet's buttons but not their
  // names and macros.
  if (host::Sheet* s = book_->find_sheet(workbook::kSettingsSheet))
    workbook::restore_settings_buttons(*s);
  auto unkept = book_->unkept_features();
  if (!unkept.empty()) {
    err_ << "注意：本程序不能保留这个工作簿中的以下内容，保存前会先询问：\n";
    for (const auto& f : unkept) err_ << "  · " << f << "\n";
  }
  tell_uncomputed(host_.engine_workbook(*book_), err_);
}

void WorkbookSession::begin() {
  // Refused before the open macro writes anything into it.
  if (!book_->find_sheet(workbook::kSettingsSheet))
    throw NotAssistantWorkbook(workbook::not_assistant_text(book_->name()));
  std::vector<host::Variant> none;
  host::create_object("scorvane.clsBeginEnd")->invoke("BeginBl", none);
  book_->set_saved(true);
  saved_fingerprint_ = fingerprint();
}

std::uint64_t WorkbookSession::fingerprint() {
  return engine::content_fingerprint(host_.engine_workbook(*book_));
}

bool WorkbookSession::changed() {
  if (book_->saved()) return false;
  return fingerprint() != saved_fingerprint_;
}

void WorkbookSession::end() {
  std::vector<host::Variant> none;
  host::create_object("scorvane.clsBeginEnd")->invoke("EndBl", none);
}

std::string WorkbookSession::save() {
  // Content the engine cannot write back is lost only when the user says so; no
  // answer keeps the file as it was.
  auto unkept = book_->unkept_features();
  if (!unkept.empty()) {
    std::string text = "本程序不能保留这个工作簿中的以下内容，保存后它们将从文件中丢失：";
    for (const auto& f : unkept) text += "\n  · " + f;
    text += "\n仍要保存吗？";
    const host::Answer a = host_.ui().message_box(
        text, host::mb::kYesNo | host::mb::kExclamation | host::mb::kDefaultButton2, "保存工作簿");
    if (a != host::Answer::Yes)
      throw SaveDeclined("没有保存：保存会丢失本程序不能保留的内容，而保存没有得到确认");
  }
  std::string target = book_->full_name();
  refuse_unreplaceable(target);
  std::string backup;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    try {
      backup = fileio::write_backup(target);
    } catch (const engine::Error& e) {
      throw host::HostError(std::string("无法保留备份（") + e.what() + "）；工作簿没有保存");
    }
  }
  book_->save();
  saved_fingerprint_ = fingerprint();
  return backup;
}

void WorkbookSession::tell_written_files(std::ostream& out) {
  for (const std::string& f : host_.take_written_files()) out << "已写入：" << f << "\n";
}

void WorkbookSession::tell_print_requests(std::ostream& out) {
  const auto& requests = host_.print_requests();
  for (; told_prints_ < requests.size(); ++told_prints_) {
    const auto& [file, copies] = requests[told_prints_];
    out << "打印请求已记录（未设置打印命令，没有打印）：" << file << "，" << copies << " 份\n";
  }
}

}  // namespace app
