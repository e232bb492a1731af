#pragma once
// The embedded engine behind the host interface: the running host of this process.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace engine {
class Application;
class Workbook;
}  // namespace engine

namespace app {

// One message box, input box or form as the user met it.
struct UiRecord {
  std::string kind;  // "message", "input", "about", "open", "print"
  std::string title;
  std::string text;
  int style = 0;
  std::string answer;  // "ok", "yes", "no", "cancel", the typed text
};

// A UI that answers from a script and records every box: for automation and tests.
// A question with no scripted answer takes the safe answer (No / cancel) and says so.
class ScriptedUi : public host::Ui {
 public:
  std::deque<host::Answer> answers;
  std::deque<std::optional<std::string>> inputs;
  std::vector<UiRecord> records;
  std::vector<std::string> opened_addresses;
  bool echo = false;  // print boxes to stdout as they come

  host::Answer message_box(const std::string& text, int style, const std::string& title) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override;
  void show_about(const host::AboutForm& form) override;
  void open_address(const std::string& address) override;

  // The texts of the message boxes shown so far.
  std::vector<std::string> messages() const;
};

class EngineHost : public host::Application {
 public:
  explicit EngineHost(host::Ui& ui, host::Settings settings = {});
  ~EngineHost() override;

  engine::Application& engine();
  // The engine's workbook behind a workbook of this host.
  engine::Workbook& engine_workbook(host::Workbook& wb);
  // Opens a workbook file (it becomes active and the workbook whose macros run).
  host::Workbook& open(const std::string& path);
  // Opens `file`, a copy of the workbook `original` (its full name, or its bare name when
  // it was never saved): the commands see the workbook where the original is, and its
  // reports are no more readable than the original. Nothing writes to either file.
  host::Workbook& open_copy(const std::string& file, const std::string& original);
  // A new empty workbook that becomes the assistant workbook (for building one).
  host::Workbook& create_assistant();
  bool quit_requested() const { return quit_requested_; }
  // Files the commands wrote besides the assistant workbook (report workbooks, label
  // documents) since the last call, absolute, each once, in the order first written; a
  // file written again after a call is listed again by the next.
  std::vector<std::string> take_written_files();
  // Files the commands named for writing (report workbooks saved as, label documents)
  // and never wrote, since the last call: after a failed command, the reports it did
  // not get to write.
  std::vector<std::string> take_unwritten_files();
  // Saves of the assistant workbook, a command's own included, go to `saver` (the
  // session's save, with its question, backup and --no-save); unset, they write as
  // any workbook's save does.
  void set_assistant_saver(std::function<void()> saver);
  // Writes the assistant workbook to its file now, never in the background.
  void write_assistant();
  // Prints go to `printer` (the platform's, when another host lends its own) in place
  // of the print command; nullptr goes back to the print command.
  void set_printer(host::Printer* printer);
  // Print requests recorded when no print command is set: (file, copies).
  const std::vector<std::pair<std::string, int>>& print_requests() const;

  // host::Application
  std::string version() const override;
  int build() const override;
  std::string caption() const override;
  void set_caption(const std::string& c) override;
  bool screen_updating() const override;
  void set_screen_updating(bool on) override;
  bool display_alerts() const override;
  void set_display_alerts(bool on) override;
  void clear_cut_copy_mode() override;
  int sheets_in_new_workbook() const override;
  void set_sheets_in_new_workbook(int n) override;
  double inches_to_points(double inches) const override;
  bool is_number(const host::Value& v) const override;
  host::Workbook& active_workbook() override;
  host::Workbook& this_workbook() override;
  host::Workbook& add_workbook() override;
  std::vector<host::Workbook*> workbooks() override;
  void quit() override;
  void begin_background_saves() override;
  void end_background_saves() override;
  host::CommandBar& menu_bar() override;
  host::CommandBar& command_bar(const std::string& name) override;
  double random() override;
  host::Ui& ui() override;
  host::Printer& printer() override;
  host::LabelDocuments& labels() override;
  const host::Settings& settings() const override;

  void set_version(const std::string& v, int build);
  // The seed the random source started from (the settings' or the system's entropy),
  // and whether anything has drawn from it, so a run can be told how to repeat it.
  std::uint64_t random_seed() const;
  bool random_used() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool quit_requested_ = false;
};

}  // namespace app
