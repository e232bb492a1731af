#pragma once
// One sheet of a LibreOffice spreadsheet document behind the host interface. Bulk
// work goes range by range: values and formulas in and out as arrays.
// The members are defined by concern in lo_sheet.cpp (the sheet itself) and the
// lo_sheet_*.cpp files beside it (cells, clipboard, structure, sort, formats,
// validation, sizes, buttons).

#include <map>
#include <memory>

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include "host/host.hpp"

namespace lo_host {

class LoWorkbook;
struct PageSheet;

class LoSheet : public host::Sheet {
 public:
  LoSheet(LoWorkbook& book, css::uno::Reference<css::sheet::XSpreadsheet> sheet);
  ~LoSheet() override;

  const css::uno::Reference<css::sheet::XSpreadsheet>& uno() const { return sheet_; }
  LoWorkbook& book() { return book_; }
  sal_Int16 index() const;  // 0-based position in its document
  // The rectangle as a range of this sheet, clamped to this host's sheet size.
  css::uno::Reference<css::table::XCellRange> range(const host::Rect& r) const;
  host::Rect clamp(const host::Rect& r) const;
  bool removed() const { return removed_; }
  // Shows the sheet in Calc if a command showed it while the screen was off.
  void show_if_owed();

  std::string name() const override;
  void set_name(const std::string& name) override;
  host::Workbook& workbook() override;
  host::Visibility visibility() const override;
  void set_visibility(host::Visibility v) override;
  void select() override;
  void remove() override;
  void protect(const std::string& password, bool drawing_objects) override;
  void unprotect(const std::string& password) override;
  bool is_protected() const override;

  host::Value value(std::int32_t row, std::int32_t col) override;
  host::Grid values(const host::Rect& r) override;
  void set_value(std::int32_t row, std::int32_t col, const host::Value& v) override;
  void set_values(const host::Rect& r, const host::Grid& g) override;
  void set_formula_r1c1(const host::Rect& r, const std::string& formula) override;
  std::optional<std::string> formula_r1c1(std::int32_t row, std::int32_t col) override;
  std::optional<std::string> formula_a1(std::int32_t row, std::int32_t col) override;
  std::string text(std::int32_t row, std::int32_t col) override;
  host::Rect used_range() override;
  std::pair<std::int32_t, std::int32_t> last_cell() override;

  void select_range(const host::Rect& r) override;
  host::Rect selection() override;
  std::pair<std::int32_t, std::int32_t> active_cell() override;
  void copy(const host::Rect& r) override;
  void cut(const host::Rect& r) override;
  void paste(std::int32_t row, std::int32_t col, host::PasteKind kind) override;
  void insert_cut_columns(std::int32_t col) override;

  void insert(const host::Rect& r, host::Shift shift) override;
  void remove(const host::Rect& r, host::Shift shift) override;
  void delete_rows(const std::vector<std::int32_t>& rows) override;
  void insert_rows_before(
      const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) override;
  void clear_contents(const host::Rect& r) override;
  void clear_comments(const host::Rect& r) override;
  void fill_down(const host::Rect& r) override;
  void fill_right(const host::Rect& r) override;
  void auto_fill(const host::Rect& source, const host::Rect& target) override;
  void data_series(const host::Rect& r, bool by_columns, double step,
                   std::optional<double> stop) override;
  int replace(const host::Rect& r, const std::string& what, const std::string& replacement,
              bool whole_cell, bool match_case) override;
  void sort(const host::Rect& r, const host::SortOptions& options) override;
  void set_comment(std::int32_t row, std::int32_t col, const std::string& text) override;
  std::optional<std::string> comment(std::int32_t row, std::int32_t col) override;

  void set_font(const host::Rect& r, const host::FontChange& f) override;
  void set_alignment(const host::Rect& r, const host::AlignmentChange& a) override;
  void set_border(const host::Rect& r, host::BorderIndex index,
                  const host::BorderLine& line) override;
  void set_fill(const host::Rect& r, std::optional<host::Color> color) override;
  void set_number_format(const host::Rect& r, const std::string& format) override;
  void set_locked(const host::Rect& r, bool locked) override;
  void merge(const host::Rect& r, bool merged) override;
  void set_list_validation(const host::Rect& r, const std::vector<std::string>& choices,
                           const std::string& error_title,
                           const std::string& error_message) override;
  std::vector<std::string> list_validation(std::int32_t row, std::int32_t col) override;
  host::CellFormat format(std::int32_t row, std::int32_t col) override;
  host::BorderLine border(std::int32_t row, std::int32_t col, host::BorderIndex edge) override;
  void autofit_columns(std::int32_t first, std::int32_t last) override;
  void autofit_rows(std::int32_t first, std::int32_t last) override;
  double column_width(std::int32_t col) override;
  void set_column_width(std::int32_t col, double width) override;
  double row_height(std::int32_t row) override;
  void set_row_height(std::int32_t row, double height) override;

  host::PageSetup page_setup() override;
  void set_page_setup(const host::PageSetup& p) override;

  host::CommandButton* button(const std::string& name) override;
  std::vector<host::CommandButton*> buttons() override;
  host::CommandButton& add_button(const std::string& name, const std::string& caption,
                                  const std::string& macro, bool visible) override;
  // A push button of the file that LibreOffice read without this system's name and
  // macro (the first of that caption) becomes this system's button where it stands;
  // false when the sheet has none.
  bool adopt_button(const std::string& name, const std::string& caption, const std::string& macro,
                    bool visible);
  void set_background(const std::string& image_bytes, const std::string& type) override;
  bool has_background() override;
  bool can_add_charts() override { return true; }
  void add_chart(const host::ChartSpec& c) override;
  // The charts the commands drew here.
  std::vector<host::ChartSpec> charts() override { return charts_; }

 private:
  void center_across(const host::Rect& r);

  LoWorkbook& book_;
  css::uno::Reference<css::sheet::XSpreadsheet> sheet_;
  std::vector<host::ChartSpec> charts_;
  bool removed_ = false;
  bool show_later_ = false;  // shown by a command while the screen is off
  std::vector<std::unique_ptr<host::CommandButton>> buttons_;
  host::Rect selection_ = host::Rect::cell(1, 1);
  std::optional<host::PageSetup> written_page_;  // header and footer codes as written

  void require_live() const;
  bool shown_in_calc() const;
  // The part of `r` up to the last used row and column, if any.
  std::optional<host::Rect> used_part(const host::Rect& r);
  std::optional<std::string> formula(std::int32_t row, std::int32_t col, bool r1c1);
  void put_grid(const host::Rect& r, const host::Grid& g, bool text_formulas);
  void write_formulas(const host::Rect& r, const host::Grid& g, bool text_formulas);
  void paste_all(LoSheet& source, const host::Rect& from, std::int32_t row, std::int32_t col,
                 bool move);
  PageSheet page_sheet();
};

}  // namespace lo_host
