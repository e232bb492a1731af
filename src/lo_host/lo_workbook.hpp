#pragma once
// A LibreOffice spreadsheet document behind the host interface.

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>

#include "host/host.hpp"
#include "lo_host/lo_sheet.hpp"

namespace lo_host {

class LoApplication;

class LoWorkbook : public host::Workbook {
 public:
  LoWorkbook(LoApplication& app, css::uno::Reference<css::sheet::XSpreadsheetDocument> doc);
  ~LoWorkbook() override;

  LoApplication& app() { return app_; }
  const css::uno::Reference<css::sheet::XSpreadsheetDocument>& doc() const { return doc_; }
  css::uno::Reference<css::sheet::XSpreadsheets> uno_sheets() const;
  css::uno::Reference<css::sheet::XSpreadsheetView> view() const;  // null without a window
  // The formula parser in the A1 or R1C1 notation, English function names.
  css::uno::Reference<css::sheet::XFormulaParser> parser(bool r1c1);
  LoSheet& wrap(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet);
  void set_active(LoSheet& s);
  // The sheets a command showed while the screen was off are shown, and the window (if
  // any) shows the active sheet, unless that sheet is hidden or gone.
  void show_active();
  // Sheets hidden so that the user cannot show them again (kept by name).
  std::set<std::string>& very_hidden() { return very_hidden_; }
  bool closed() const { return closed_; }
  // The command buttons the workbook file records, as form buttons of their sheets.
  void restore_buttons();

  std::string name() const override;
  std::string path() const override;
  std::string full_name() const override;
  void save() override;
  // While a command runs (between the host's begin and end of background saves) a
  // save-as only names the file and checks that it can be written: the file is written
  // once, at the next save, at the close or when the command ends, as on the embedded
  // engine; each store costs LibreOffice a whole export.
  void save_as(const std::string& path) override;
  // Writes the file a save-as named and that is not written yet.
  void write_owed();
  // Writes the document as it stands, unsaved edits and all, to `path` as a workbook
  // file; its own file, its name and its modified state stay as they are.
  void export_copy(const std::string& path);
  // The workbook file (.xlsx, .xlsm) the document was loaded from or last stored to,
  // while the document is unchanged since (no unsaved edit; writes a command marked as
  // no change aside) and the file is still that one; "" otherwise.
  std::string unchanged_file() const;
  // LibreOffice stored the document to its file (the user saved it).
  void stored();
  void close() override;
  bool saved() const override;
  void set_saved(bool s) override;
  std::int32_t sheet_count() override;
  host::Sheet& sheet(std::int32_t index) override;
  host::Sheet& sheet(const std::string& name) override;
  host::Sheet* find_sheet(const std::string& name) override;
  host::Sheet& active_sheet() override;
  host::Sheet& add_sheet() override;
  host::Sheet& add_sheet_after(host::Sheet& after) override;
  host::Sheet& copy_sheet(host::Sheet& source, host::Sheet& before) override;
  void print_selected(int copies, bool collate) override;
  host::Sheet& add_pivot_table(const host::PivotTableSpec& spec, host::Rect& table) override;
  std::vector<std::string> unkept_features() override;

 private:
  LoApplication& app_;
  css::uno::Reference<css::sheet::XSpreadsheetDocument> doc_;
  std::vector<std::unique_ptr<LoSheet>> sheets_;
  css::uno::Reference<css::sheet::XFormulaParser> a1_parser_, r1c1_parser_;
  LoSheet* active_ = nullptr;
  std::set<std::string> very_hidden_;
  bool closed_ = false;
  std::optional<std::string> owed_;  // named by save-as, not written yet
  std::string stored_stamp_;         // the file as last loaded or stored
  std::string file() const;

  void require_open() const;
  std::string new_sheet_name();
  LoSheet& insert_new(sal_Int16 position);
};

}  // namespace lo_host
