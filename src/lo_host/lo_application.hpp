#pragma once
// LibreOffice Calc behind the host interface: the assistant workbook the extension
// runs for, the report workbooks it creates, the command bars, the dialogs and the
// clipboard of copy and paste.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "host/host.hpp"
#include "lo_host/lo_command_bar.hpp"
#include "lo_host/lo_ui.hpp"
#include "lo_host/lo_workbook.hpp"

namespace lo_host {

// What copy or cut marked, for the next paste.
struct Clipboard {
  LoSheet* sheet = nullptr;
  host::Rect rect;
  bool cut = false;
};

class LoApplication : public host::Application {
 public:
  LoApplication(css::uno::Reference<css::uno::XComponentContext> context,
                css::uno::Reference<css::sheet::XSpreadsheetDocument> assistant,
                host::Settings settings);
  ~LoApplication() override;

  const css::uno::Reference<css::uno::XComponentContext>& context() const { return context_; }
  std::optional<Clipboard>& clipboard() { return clipboard_; }
  LoWorkbook& assistant() { return *books_.front(); }
  void set_active(LoWorkbook& book) { active_ = &book; }
  void closed(LoWorkbook& book);  // a workbook of this host was closed
  // The shut-down's clean-up of the command bars.
  void remove_temporary_controls();
  // The menu bar's menus in every window of the assistant workbook.
  void show_menus();

  std::string version() const override { return "11.0"; }
  int build() const override { return 8169; }
  std::string caption() const override { return caption_; }
  void set_caption(const std::string& c) override;
  bool screen_updating() const override { return screen_updating_; }
  void set_screen_updating(bool on) override;
  bool display_alerts() const override { return display_alerts_; }
  void set_display_alerts(bool on) override { display_alerts_ = on; }
  void clear_cut_copy_mode() override { clipboard_.reset(); }
  int sheets_in_new_workbook() const override { return sheets_in_new_workbook_; }
  void set_sheets_in_new_workbook(int n) override;
  double inches_to_points(double inches) const override { return inches * 72; }
  bool is_number(const host::Value& v) const override { return v.is_number(); }

  host::Workbook& active_workbook() override;
  host::Workbook& this_workbook() override;
  host::Workbook& add_workbook() override;
  std::vector<host::Workbook*> workbooks() override;
  void quit() override;

  host::CommandBar& menu_bar() override { return menu_bar_; }
  host::CommandBar& command_bar(const std::string& name) override;

  double random() override;
  // LibreOffice writes each file itself, on this thread; between these calls a file a
  // save-as names is written once (see LoWorkbook::save_as).
  void begin_background_saves() override { ++save_depth_; }
  void end_background_saves() override;
  bool saves_deferred() const { return save_depth_ > 0; }
  // Writes what a save-as named for `path` and is not written yet, before the file is read.
  void write_owed(const std::string& path);

  host::Ui& ui() override { return ui_; }
  host::Printer& printer() override;
  host::LabelDocuments& labels() override;
  const host::Settings& settings() const override { return settings_; }

 private:
  css::uno::Reference<css::uno::XComponentContext> context_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  host::Settings settings_;
  std::vector<std::unique_ptr<LoWorkbook>> books_;  // the assistant workbook first
  std::vector<std::unique_ptr<LoWorkbook>> closed_books_;
  LoWorkbook* active_ = nullptr;
  std::optional<Clipboard> clipboard_;
  LoCommandBar menu_bar_{"Worksheet Menu Bar", 0};
  std::vector<std::unique_ptr<LoCommandBar>> bars_;
  LoUi ui_;
  std::unique_ptr<host::Printer> printer_;
  std::unique_ptr<host::LabelDocuments> labels_;
  std::string caption_ = "LibreOffice Calc";
  bool screen_updating_ = true, display_alerts_ = true;
  int sheets_in_new_workbook_ = 3;
  // Unseeded, every session draws a new order.
  std::mt19937_64 rng_{(std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()};
  int locks_ = 0;
  int save_depth_ = 0;

  // The window dialogs belong to: the active workbook's, or none.
  css::uno::Reference<css::awt::XWindowPeer> dialog_parent();
  // The sheet the assistant workbook's window shows (empty without a window).
  std::string shown_sheet();
};

}  // namespace lo_host
