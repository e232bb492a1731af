#include "lo_host/lo_engine_run.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/command_frame.hpp"
#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"
#include "lo_host/lo_application.hpp"
#include "workbook/model.hpp"
#include "workbook/settings_buttons.hpp"

namespace lo_host {

namespace {

// A folder of this user's alone for the copy, removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "scorvane-copy-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw host::HostError("无法创建临时文件夹：" + std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// LibreOffice's boxes; before each, the view catches up with the command (see below).
class FollowingUi : public host::Ui {
 public:
  FollowingUi(host::Ui& boxes, std::function<void()> before) : boxes_(boxes), before_(before) {}
  host::Answer message_box(const std::string& text, int style, const std::string& title) override {
    before_();
    return boxes_.message_box(text, style, title);
  }
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       const std::string& default_text) override {
    before_();
    return boxes_.input_box(prompt, title, default_text);
  }
  void show_about(const host::AboutForm& form) override { boxes_.show_about(form); }
  void open_address(const std::string& address) override { boxes_.open_address(address); }

 private:
  host::Ui& boxes_;
  std::function<void()> before_;
};

// The window shows the sheet the command left active on the copy, if the user's
// document has it and shows it.
void show_active_of(app::EngineHost& engine, LoWorkbook& book) {
  std::string name;
  try {
    name = engine.this_workbook().active_sheet().name();
  } catch (const host::HostError&) {
    return;  // the command closed the copy
  }
  host::Sheet* sheet = book.find_sheet(name);
  if (sheet && sheet->visibility() == host::Visibility::Visible) sheet->select();
}

}  // namespace

void run_on_engine(LoApplication& app, const std::string& item) {
  LoWorkbook& book = app.assistant();
  // A document unchanged since it was loaded is its file, but for the start-up's
  // writes, which the engine makes again; any other is exported as it stands.
  const std::string unchanged = book.unchanged_file();
  std::optional<PrivateFolder> folder;
  std::string source = unchanged;
  if (source.empty()) {
    source = (folder.emplace().path() / "copy.xlsx").string();
    book.export_copy(source);
  }

  app::EngineHost* running = nullptr;
  FollowingUi ui(app.ui(), [&] {
    if (running && running->screen_updating()) show_active_of(*running, book);
  });
  app::EngineHost engine(ui, app.settings());
  engine.set_printer(&app.printer());
  host::Workbook& copied = engine.open_copy(source, book.full_name());
  host::RunningHost on_engine(engine);
  if (!unchanged.empty()) {
    std::vector<host::Variant> none;
    host::create_object("scorvane.clsBeginEnd")->invoke("BeginBl", none);
  }
  // What the document holds beyond its file: sheets the user cannot show again, the
  // start-up's choice of sheets for new workbooks, the buttons' macros.
  for (const std::string& name : book.very_hidden())
    if (host::Sheet* s = copied.find_sheet(name)) s->set_visibility(host::Visibility::VeryHidden);
  engine.set_sheets_in_new_workbook(app.sheets_in_new_workbook());
  engine.set_display_alerts(app.display_alerts());
  if (host::Sheet* s = copied.find_sheet(workbook::kSettingsSheet))
    workbook::restore_settings_buttons(*s);
  // The command starts on the sheet the window shows.
  if (host::Sheet* s = copied.find_sheet(book.active_sheet().name());
      s && s->visibility() == host::Visibility::Visible)
    s->select();

  running = &engine;
  app::run_item(engine, item);
  show_active_of(engine, book);
}

}  // namespace lo_host
