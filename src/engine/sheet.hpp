#pragma once
// A worksheet: sparse cells with interned styles, formulas stored parsed, and the
// sheet's layout (widths, heights, merges, comments, page set-up, protection).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/address.hpp"
#include "engine/chart.hpp"
#include "engine/drawing.hpp"
#include "engine/formula/formula.hpp"
#include "engine/legacy_objects.hpp"
#include "engine/merge_index.hpp"
#include "engine/sheet_parts.hpp"
#include "engine/string_pool.hpp"
#include "engine/style.hpp"
#include "engine/table.hpp"
#include "engine/value.hpp"

namespace engine {

class Workbook;
class Application;
struct CellEntry;
class SheetRows;

enum class PasteKind : std::uint8_t { All, Values, Formats, ColumnWidths, Formulas };
enum class ShiftDirection : std::uint8_t { Down, Right, Up, Left };

enum class SortOrder : std::uint8_t { Ascending, Descending };
struct SortKey {
  std::int32_t index = 1;  // column (top-to-bottom sort) or row (left-to-right) of the sheet
  SortOrder order = SortOrder::Ascending;
};
struct SortSpec {
  std::vector<SortKey> keys;  // at most three
  bool header = false;        // first row (or column) stays in place
  bool match_case = false;
  bool top_to_bottom = true;  // false: sort columns left to right
  // Pinyin order is the only text order; numbers stored as text sort as text
  // (the normal data option).
};

// Which borders a range-level border call sets, by the host's border index.
enum class BorderIndex : std::uint8_t {
  DiagonalDown = 5,
  DiagonalUp = 6,
  EdgeLeft = 7,
  EdgeTop = 8,
  EdgeBottom = 9,
  EdgeRight = 10,
  InsideVertical = 11,
  InsideHorizontal = 12,
};

struct DataSeries {
  bool by_columns = true;  // true: down each column; false: along each row
  double step = 1;
  std::optional<double> stop;
};

class Sheet {
 public:
  Sheet(Workbook& wb, SheetId id, std::string name);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  SheetId id() const { return id_; }
  const std::string& name() const { return name_; }
  Workbook& workbook() const { return *workbook_; }
  Application& app() const;

  Visibility visibility = Visibility::Visible;
  Color tab_color;  // automatic: the tab has none of its own
  PageSetup page_setup;
  SheetProperties properties;
  SheetView view;
  std::vector<CommandButton> buttons;
  std::vector<DataValidation> validations;
  std::vector<ConditionalFormat> conditional_formats;
  std::vector<ExtConditionalFormat> ext_conditional_formats;
  std::vector<SparklineGroup> sparkline_groups;
  // Entries of the file's extension list the model does not hold, as written (each
  // an <ext> with the namespace declarations it needs), in their order.
  std::vector<std::string> carried_extensions;
  // Children of the file's sheet part the model does not hold, as written (ignored
  // errors, ranges others may edit, watched cells ...).
  std::vector<std::string> carried_elements;
  Scenarios scenarios;
  std::vector<Hyperlink> hyperlinks;
  std::optional<Rect> autofilter;  // the range with filter buttons on its heading row
  // The criteria of its filtered columns: (the column's place in the range from 0, the
  // children of the file's <filterColumn> as XML).
  std::vector<std::pair<std::int32_t, std::string>> filter_criteria;
  std::string background_image;  // picture bytes of the sheet background; empty for none
  std::string background_image_type = "png";
  std::vector<Chart> charts;     // drawn over the sheet, in the order they were added
  Drawing drawing;               // the objects a file brought, kept as its parts
  LegacyObjects legacy_objects;  // its embedded objects and form controls
  std::vector<CarriedSlicers> slicers;
  // The <ext> elements of the sheet's extension list that list `slicers`, as read.
  std::vector<std::string> slicer_lists;
  std::vector<CarriedPivotTable> pivot_tables;
  ThreadedComments threaded_comments;  // not copied with the sheet: their ids are the file's
  std::vector<Table> tables;

  // --- cells -----------------------------------------------------------------
  // The value of a cell; a formula cell gives its current result.
  Value value(std::int32_t row, std::int32_t col) const;
  // Writes a plain value (a formula there is dropped; the style stays).
  void set_value(std::int32_t row, std::int32_t col, const Value& v);
  // Same for a text interned before (a file's shared strings, read once for all cells).
  void set_text_id(std::int32_t row, std::int32_t col, TextId id);
  // Writes what a user types: "=..." a formula, text that reads as a number a number,
  // a leading apostrophe keeps text, TRUE/FALSE booleans, error texts errors.
  void set_input(std::int32_t row, std::int32_t col, std::string_view text);
  void set_formula(std::int32_t row, std::int32_t col, std::string_view a1_text);
  void set_formula_r1c1(std::int32_t row, std::int32_t col, std::string_view r1c1_text);
  void set_formula_ptr(std::int32_t row, std::int32_t col, formula::FormulaPtr f);
  // Takes the cells, row heights and row formats of rows built apart (a file read in
  // pieces); its cells lie below every cell the sheet holds.
  void adopt_rows(SheetRows&& rows);
  // The result a file stored for the formula at (row, col): shown while the formula
  // calls something the engine does not compute (see formula::is_uncomputed); a
  // formula the engine computes ignores it.
  void keep_formula_result(std::int32_t row, std::int32_t col, const Value& stored);
  bool has_formula(std::int32_t row, std::int32_t col) const;
  formula::FormulaPtr formula(std::int32_t row, std::int32_t col) const;
  // "=SUM(A1:A3)" for a formula cell, nullopt otherwise.
  std::optional<std::string> formula_a1(std::int32_t row, std::int32_t col) const;
  std::optional<std::string> formula_r1c1(std::int32_t row, std::int32_t col) const;
  // The A1 text as a file holds it: table references name their table and spell out
  // "this row" ("[@列]" is written "Table1[[#This Row],[列]]").
  std::optional<std::string> formula_file_a1(std::int32_t row, std::int32_t col) const;
  // The text a cell shows under its number format.
  std::string displayed_text(std::int32_t row, std::int32_t col) const;

  // Rectangles, row-major.
  std::vector<Value> values(const Rect& r) const;
  // The numbers of a rectangle, row-major; a cell holding anything else is empty. No
  // text is copied, so a large table's numbers are cheap to read.
  std::vector<std::optional<double>> numbers(const Rect& r) const;
  bool holds_formula(const Rect& r) const;  // some cell of r holds a formula
  void set_values(const Rect& r, const std::vector<Value>& vals);
  // Visits every stored cell (value, formula or style only), row by row.
  void for_each_cell(const std::function<void(std::int32_t row, std::int32_t col)>& visit,
                     const std::optional<Rect>& within = std::nullopt) const;
  // Visits every cell holding a text of its own (not a formula's result), row by row.
  void for_each_text(const std::function<void(std::int32_t row, std::int32_t col,
                                              const std::string& text)>& visit) const;

  // --- styles ------------------------------------------------------------------
  StyleId style_id(std::int32_t row, std::int32_t col) const;
  const Style& style(std::int32_t row, std::int32_t col) const {
    return style_of(style_id(row, col));
  }
  void set_style_id(std::int32_t row, std::int32_t col, StyleId id);
  // Changes the style of every cell of the rectangle; whole rows/columns touch only
  // stored cells plus the row/column default.
  void modify_style(const Rect& r, const std::function<void(Style&)>& change);
  void set_border(const Rect& r, BorderIndex index, const Border& border);
  // Gives every cell of the rectangle the number format `code` (as stored).
  void set_number_format(const Rect& r, const std::string& code);
  // The style a cell takes before it is stored: its row's format, else its column's,
  // else the sheet's (formats set on whole rows, columns or the whole sheet).
  StyleId default_style_at(std::int32_t row, std::int32_t col) const;
  const std::map<std::int32_t, StyleId>& column_styles() const { return col_styles_; }
  const std::map<std::int32_t, StyleId>& row_styles() const { return row_styles_; }
  StyleId sheet_style() const { return sheet_style_; }
  void set_column_style(std::int32_t col, StyleId id) { col_styles_[col] = id; }
  void set_row_style(std::int32_t row, StyleId id) { row_styles_[row] = id; }
  void set_sheet_style(StyleId id) { sheet_style_ = id; }  // for file readers

  // --- layout -------------------------------------------------------------------
  double default_column_width = 8.43;  // in characters of the standard font
  double default_row_height = 13.5;    // in points
  double column_width(std::int32_t col) const;
  void set_column_width(std::int32_t col, double width);
  bool has_column_width(std::int32_t col) const { return col_widths_.count(col) != 0; }
  double row_height(std::int32_t row) const;
  void set_row_height(std::int32_t row, double height);
  bool has_row_height(std::int32_t row) const { return row_heights_.count(row) != 0; }
  const std::map<std::int32_t, double>& column_widths() const { return col_widths_; }
  const std::map<std::int32_t, double>& row_heights() const { return row_heights_; }
  void autofit_columns(std::int32_t first, std::int32_t last);
  void autofit_rows(std::int32_t first, std::int32_t last);

  const std::vector<Rect>& merged_areas() const { return merges_.areas(); }
  void merge(const Rect& r);
  void unmerge(const Rect& r);  // every merged area that meets r

  const std::map<std::pair<std::int32_t, std::int32_t>, Comment>& comments() const {
    return comments_;
  }
  void set_comment(std::int32_t row, std::int32_t col, Comment c);
  void clear_comments(const Rect& r);

  // --- extent ---------------------------------------------------------------------
  // The smallest rectangle holding every cell with a value, formula or comment;
  // A1 alone when the sheet is empty.
  Rect used_range() const;
  CellPos last_cell() const { return {used_range().bottom, used_range().right}; }
  bool is_blank() const;

  // --- edits --------------------------------------------------------------------------
  void clear_contents(const Rect& r);
  void clear_formats(const Rect& r);
  void clear(const Rect& r);  // contents, formats and comments
  void insert_rows(std::int32_t at, std::int32_t count);
  void delete_rows(std::int32_t at, std::int32_t count);
  // Deletes a set of rows in one pass (rows below close up).
  void delete_row_set(const std::vector<std::int32_t>& rows);
  // Inserts `count` blank rows before each listed row (positions as before the call).
  void insert_rows_before(const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count);
  void insert_columns(std::int32_t at, std::int32_t count);
  void delete_columns(std::int32_t at, std::int32_t count);
  void insert_cells(const Rect& r, ShiftDirection shift);  // Down or Right
  void delete_cells(const Rect& r, ShiftDirection shift);  // Up or Left

  void fill_down(const Rect& r);
  void fill_right(const Rect& r);
  void data_series(const Rect& r, const DataSeries& series);
  // Extends the pattern of `source` over `target` (which contains it, same columns or rows).
  void auto_fill(const Rect& source, const Rect& target);
  // Replaces text in values and in the A1 text of formulas; returns cells changed.
  int replace(const Rect& r, std::string_view what, std::string_view replacement, bool whole_cell,
              bool match_case);
  void sort(const Rect& r, const SortSpec& spec);

  // --- protection --------------------------------------------------------------------
  const Protection& protection() const { return protection_; }
  void protect(const std::string& password, bool drawing_objects, bool contents = true);
  void unprotect(const std::string& password);
  void set_protection(const Protection& p) { protection_ = p; }  // for file readers

  // --- selection ----------------------------------------------------------------------
  Rect selection = Rect::cell(1, 1);
  CellPos active_cell{1, 1};

  // Refuses the change when the sheet is protected and any cell of r is locked.
  void require_writable(const Rect& r) const;
  // Refuses any change of structure or format on a protected sheet.
  void require_unprotected() const;

  // Moves cells for a structural edit after adjusting every formula of the workbook.
  void apply_structural_edit(const formula::Edit& e);

  // --- data validation and conditional formats ------------------------------------
  // Sets the validation of v.ranges; cells there lose any validation they had.
  void add_validation(DataValidation v);
  // Whether the sheet holds formulas kept as text: rules, and sparklines' ranges.
  bool has_rules() const {
    return !validations.empty() || !conditional_formats.empty() ||
           !ext_conditional_formats.empty() || !sparkline_groups.empty();
  }
  // The validation of a cell, or nullptr.
  const DataValidation* validation_at(std::int32_t row, std::int32_t col) const;
  // Keeps the rules right under a structural edit of `e.sheet`: on that sheet their
  // ranges move like merged areas (parts deleted go, rules left with no cell go);
  // on every sheet the references of their formulas move like those of cells.
  void shift_rules(const formula::Edit& e);
  // False when no edit of sheet `edited` can change this sheet's rules.
  bool rules_follow(SheetId edited) const;
  void shift_sparklines(const formula::Edit& e);
  // Moves the links and the filter range of this sheet with the cells of an edit to it,
  // as merged areas move (one whose cells are all deleted goes).
  // The selection with its active cell and the scenarios' cells move too.
  void shift_links_and_filter(const formula::Edit& e);
  void shift_selection(const formula::Edit& e);
  void shift_scenarios(const formula::Edit& e);
  // Rewrites every rule formula through `fn(formula text with '=', anchor cell)`.
  void rewrite_rule_formulas(const std::function<std::string(const std::string&, CellPos)>& fn);

  // Used by the workbook and the engine internals.
  void set_name_unchecked(std::string name) { name_ = std::move(name); }
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  friend class Workbook;
  void changed();  // marks the workbook unsaved and formula results stale
  // modify_style, the new style of each old one kept in `memo` (for a change that is
  // always the same, so its answers hold beyond one call).
  void modify_style(const Rect& r, const std::function<void(Style&)>& change,
                    std::unordered_map<StyleId, StyleId>& memo);
  // Visits the stored cells of a rectangle (formatted only included), row by row.
  void for_each_entry(const Rect& r,
                      const std::function<void(std::int32_t row, const CellEntry& e)>& visit) const;
  Workbook* workbook_;
  SheetId id_;
  std::string name_;
  Protection protection_;
  std::map<std::int32_t, double> col_widths_;
  std::map<std::int32_t, double> row_heights_;
  std::map<std::int32_t, StyleId> col_styles_;
  std::map<std::int32_t, StyleId> row_styles_;
  StyleId sheet_style_ = kDefaultStyle;
  MergeIndex merges_;
  std::map<std::pair<std::int32_t, std::int32_t>, Comment> comments_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
