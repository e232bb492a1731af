#include "app/workbook_session.hpp"

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/class_registration.hpp"
#include "app/file_commands.hpp"
#include "engine/address.hpp"
#include "engine/application.hpp"
#include "engine/fingerprint.hpp"
#include "fileio/backup.hpp"
#include "fileio/fileio.hpp"
#include "fileio/safe_save.hpp"
#include "host/automation.hpp"
#include "report_util/my_function.hpp"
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
    if (fileio::backup_folder_problem(file).empty())
      fileio::remove_stale_temporaries((folder / fileio::kBackupFolder).string());
    return lock;
  } catch (const engine::Error& e) {
    throw host::HostError(e.what());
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
  const auto& repairs = host_.engine_workbook(*book_).repairs;
  if (!repairs.empty())
    err_ << repairs_text(file, repairs) << "保存时会先询问是否用修复后的内容替换原文件。\n";
  auto unkept = lost_on_save();
  if (!unkept.empty()) {
    err_ << "注意：本程序不能保留这个工作簿中的以下内容，保存前会先询问：\n";
    for (const auto& f : unkept) err_ << "  · " << f << "\n";
  }
  // What a killed report run left in the report folder.
  try {
    fileio::remove_stale_temporaries(report_util::report_folder(host_));
  } catch (const host::HostError&) {
    // Not an assistant workbook: it has no report folder.
  }
  host_.set_assistant_saver([this] { save_for_command(); });
  tell_uncomputed(host_.engine_workbook(*book_), err_);
}

void WorkbookSession::check_can_save() {
  const std::string target = book_->full_name();
  if (std::string why = fileio::replace_refusal(target); !why.empty())
    throw host::HostError("无法保存文件“" + target + "”：" + why);
  if (std::string why = fileio::backup_folder_problem(target); !why.empty())
    throw host::HostError("无法保留备份（" + why + "）；工作簿没有保存");
}

void WorkbookSession::save_for_command() {
  if (no_save_) {
    err_ << "按 --no-save 没有保存工作簿（命令要求的保存也不做）。\n";
    return;
  }
  try {
    std::string backup = save();
    err_ << "已保存工作簿" << (backup.empty() ? "" : "（原文件保留为备份“" + backup + "”）")
         << "。\n";
  } catch (const SaveDeclined& e) {
    err_ << e.what() << "\n";
  }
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

std::vector<std::string> WorkbookSession::lost_on_save() {
  std::vector<std::string> lost = book_->unkept_features();
  for (std::string& text : fileio::texts_cut_on_save(host_.engine_workbook(*book_)))
    lost.push_back(std::move(text));
  return lost;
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

void WorkbookSession::leave_to_exit() {
  host_.engine().leave_to_exit();
}

void WorkbookSession::confirm_save(const std::vector<std::string>& items, const std::string& intro,
                                   const std::string& question, const std::string& reason) {
  if (items.empty()) return;
  std::string text = intro;
  for (const auto& item : items) text += "\n  · " + item;
  text += "\n" + question;
  const host::Answer a = host_.ui().message_box(
      text, host::mb::kYesNo | host::mb::kExclamation | host::mb::kDefaultButton2, "保存工作簿");
  if (a != host::Answer::Yes) throw SaveDeclined("没有保存：" + reason + "，而保存没有得到确认");
}

std::string WorkbookSession::save() {
  // Content the engine cannot write back is lost only when the user says so; no
  // answer keeps the file as it was.
  confirm_save(lost_on_save(), "本程序不能保留这个工作簿中的以下内容，保存后它们将从文件中丢失：",
               "仍要保存吗？", "保存会丢失本程序不能保留的内容");
  if (no_save_) throw SaveDeclined("按 --no-save 没有保存");
  // A repaired file is saved over only when the user says so: the repair is a change.
  std::vector<std::string>& repairs = host_.engine_workbook(*book_).repairs;
  confirm_save(repairs, "这个工作簿的文件有损坏之处，打开时做了以下修复：",
               "保存会用修复后的内容替换原文件。仍要保存吗？", "保存会用修复后的内容替换原文件");
  check_can_save();
  const std::string target = book_->full_name();
  // The copy of the file as it is waits outside the backups until the new file is in
  // place: a save that fails leaves the backup folder as it was.
  std::optional<fileio::PendingBackup> backup;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) {
    try {
      backup.emplace(target);
    } catch (const engine::Error& e) {
      throw host::HostError(std::string("无法保留备份（") + e.what() + "）；工作簿没有保存");
    }
  }
  host_.write_assistant();
  saved_fingerprint_ = fingerprint();
  repairs.clear();  // the file holds the repaired content now
  if (!backup) return "";
  try {
    return backup->commit();
  } catch (const engine::Error& e) {
    err_ << "注意：工作簿已保存，但没能留下原文件的备份（" << e.what() << "）。\n";
    return "";
  }
}

std::size_t WorkbookSession::tell_written_files(std::ostream& out) {
  const std::vector<std::string> files = host_.take_written_files();
  for (const std::string& f : files) out << "已写入：" << f << "\n";
  return files.size();
}

std::size_t WorkbookSession::tell_unwritten_files(std::ostream& out) {
  const std::vector<std::string> files = host_.take_unwritten_files();
  for (const std::string& f : files) {
    std::error_code ec;
    out << "没有写入：" << f
        << (std::filesystem::exists(f, ec) ? "（文件夹中的同名文件是以前生成的）" : "") << "\n";
  }
  return files.size();
}

void WorkbookSession::tell_print_requests(std::ostream& out) {
  const auto& requests = host_.print_requests();
  for (; told_prints_ < requests.size(); ++told_prints_) {
    const auto& [file, copies] = requests[told_prints_];
    out << "打印请求已记录（未设置打印命令，没有打印）：" << file << "，" << copies << " 份\n";
  }
}

std::string WorkbookSession::random_seed_note() {
  if (told_seed_ || host_.settings().random_seed || !host_.random_used()) return "";
  told_seed_ = true;
  std::string seed = std::to_string(host_.random_seed());
  return "本次随机种子：" + seed + "（加 --seed " + seed + " 可重复这次的随机结果）";
}

}  // namespace app
