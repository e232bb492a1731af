#pragma once
// One assistant workbook open in the embedded host, as the command line uses it:
// open, start-up, items, save with a backup, shut-down.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/engine_host.hpp"
#include "app/terminal_ui.hpp"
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
  // Opens `file` (HostError when it cannot be read); unkept features are told on `err`.
  WorkbookSession(host::Ui& ui, host::Settings settings, const std::string& file,
                  std::ostream& err);

  EngineHost& host() { return host_; }
  host::Workbook& book() { return *book_; }
  const std::string& file() const { return file_; }

  // The open macro (NotAssistantWorkbook when the workbook has no settings sheet); its
  // own writes (scope word, saved sheet count) do not count as a
  // change of the workbook.
  void begin();
  // The close macro: restores the host and ends the session.
  void end();
  // True when the workbook's content differs from the file's: working sheets that
  // came and went, or a sheet merely selected, do not count.
  bool changed();
  // Keeps the previous file as FILE.bak and saves; when the file would lose content the
  // engine cannot keep, asks first (Yes/No) and throws SaveDeclined without a Yes.
  void save();
  // Tells `out` of the report files written since the last call, one line each.
  void tell_written_files(std::ostream& out);
  // Tells `out` of the print requests recorded since the last call (no print command
  // is set, so nothing was printed).
  void tell_print_requests(std::ostream& out);

 private:
  EngineHost host_;
  host::RunningHost running_;
  host::Workbook* book_ = nullptr;
  std::string file_;
  std::ostream& err_;
  std::size_t told_prints_ = 0;
  std::uint64_t saved_fingerprint_ = 0;
  std::uint64_t fingerprint();
};

}  // namespace app
