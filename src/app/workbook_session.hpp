#pragma once
// One assistant workbook open in the embedded host, as the command line uses it:
// open, start-up, items, save with a backup, shut-down. The session holds the
// workbook's lock from opening to its end, so a second command on the same
// workbook waits or is refused instead of losing one of the two updates.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/terminal_ui.hpp"
#include "engine_host/engine_host.hpp"
#include "fileio/file_lock.hpp"
#include "host/attach.hpp"

namespace app {

// A workbook without the settings sheet, refused by begin().
struct NotAssistantWorkbook : host::HostError {
  using host::HostError::HostError;
};

// A save the user did not confirm (it would drop content the engine cannot keep).
struct SaveDeclined : host::HostError {
  using host::HostError::HostError;
};

class WorkbookSession {
 public:
  // How long a second command waits for the workbook's lock before refusing.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // Locks and opens `file` (HostError when it is locked or cannot be read); unkept
  // features are told on `err`. Temporary files of a killed run beside it, in its
  // backup folder and in its report folder go.
  WorkbookSession(host::Ui& ui, host::Settings settings, const std::string& file, std::ostream& err,
                  std::chrono::milliseconds lock_wait = kLockWait);

  // With no_save, nothing is written to the workbook's file by any path: a save a
  // command asks for is told on `err` and skipped.
  void set_no_save(bool no_save) { no_save_ = no_save; }
  // HostError now when a save would be refused (the file is read-only or another
  // program has it open, the backup folder is not one): asked before a command
  // changes anything, so that it is refused at once, not after telling of success.
  void check_can_save();

  EngineHost& host() { return host_; }
  host::Workbook& book() { return *book_; }
  const std::string& file() const { return file_; }

  // The open macro (NotAssistantWorkbook when the workbook has no settings sheet); its
  // own writes (scope word, saved sheet count) do not count as a
  // change of the workbook.
  void begin();
  // The close macro: restores the host and ends the session.
  void end();
  // After end(), in a process that ends with the session: the workbook's memory is left
  // to the operating system (see engine::Application::leave_to_exit); the lock is still
  // released when the session goes.
  void leave_to_exit();
  // True when the workbook's content differs from the file's: working sheets that
  // came and went, or a sheet merely selected, do not count.
  bool changed();
  // Saves, keeping the previous file as a backup (see fileio/backup.hpp) once the new
  // one is in place; when the file would lose content the engine cannot keep, asks
  // first (Yes/No) and throws SaveDeclined without a Yes. The backup's path, or ""
  // when there was no previous file. Every save of the workbook comes here, a
  // command's own too.
  std::string save();
  // Tells `out` of the report files written since the last call, one line each; how many.
  std::size_t tell_written_files(std::ostream& out);
  // After a failed command: the report files it named and did not write, one line each;
  // how many.
  std::size_t tell_unwritten_files(std::ostream& out);
  // Tells `out` of the print requests recorded since the last call (no print command
  // is set, so nothing was printed).
  void tell_print_requests(std::ostream& out);
  // Once something drew from a random source the settings did not seed: the line that
  // names the seed used, so the run can be repeated with --seed; else "".
  std::string random_seed_note();

 private:
  std::unique_ptr<fileio::FileLock> lock_;  // released last, after the host is gone
  EngineHost host_;
  host::RunningHost running_;
  host::Workbook* book_ = nullptr;
  std::string file_;
  std::ostream& err_;
  std::size_t told_prints_ = 0;
  bool told_seed_ = false;
  std::uint64_t saved_fingerprint_ = 0;
  bool no_save_ = false;
  std::uint64_t fingerprint();
  void save_for_command();
  // What a save would drop: features the engine does not keep, texts too long for a cell.
  std::vector<std::string> lost_on_save();
  // Asks intro, the items and the question (Yes/No, No by default) when there are items;
  // SaveDeclined "没有保存：reason…" without a Yes.
  void confirm_save(const std::vector<std::string>& items, const std::string& intro,
                    const std::string& question, const std::string& reason);
};

}  // namespace app
