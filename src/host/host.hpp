#pragma once
// The spreadsheet host as the commands see it. Free of engine types: the embedded
// engine implements it, and a real spreadsheet application could too. Operations
// are range-oriented (rectangles of values in and out). Every failure of the host
// is a HostError carrying the host's description.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/error.hpp"
#include "host/ports.hpp"
#include "host/value.hpp"

namespace host {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxCols = 16384;

struct Rect {
  std::int32_t top = 1, left = 1, bottom = 1, right = 1;
  static Rect cell(std::int32_t r, std::int32_t c) { return {r, c, r, c}; }
  static Rect rows(std::int32_t first, std::int32_t last) { return {first, 1, last, kMaxCols}; }
  static Rect columns(std::int32_t first, std::int32_t last) { return {1, first, kMaxRows, last}; }
  static Rect all() { return {1, 1, kMaxRows, kMaxCols}; }
  std::int32_t row_count() const { return bottom - top + 1; }
  std::int32_t col_count() const { return right - left + 1; }
  bool operator==(const Rect&) const = default;
};

// "A1:C3", "B7", "$1:$2" -> Rect; HostError when it is no address.
Rect parse_address(const std::string& a1);
std::string address_of(const Rect& r);  // "A1:C3", "B7"
std::string column_name(std::int32_t col);

enum class Visibility { Visible, Hidden, VeryHidden };
enum class PasteKind { All, Values, Formats, ColumnWidths, Formulas };
enum class Shift { Down, Right, Up, Left };
enum class Orientation { Portrait = 1, Landscape = 2 };
enum class HAlign {
  General,
  Left,
  Center,
  Right,
  Fill,
  Justify,
  CenterAcrossSelection,
  Distributed
};
enum class VAlign { Top, Center, Bottom, Justify, Distributed };
enum class ReadingOrder { Context, LeftToRight, RightToLeft };
enum class Underline { None, Single, Double };
enum class LineStyle { None, Continuous, Dash, Dot, DashDot, DashDotDot, Double, SlantDashDot };
enum class BorderWeight { Hairline = 1, Thin = 2, Medium = -4138, Thick = 4 };
// The host's border indexes.
enum class BorderIndex {
  DiagonalDown = 5,
  DiagonalUp = 6,
  EdgeLeft = 7,
  EdgeTop = 8,
  EdgeBottom = 9,
  EdgeRight = 10,
  InsideVertical = 11,
  InsideHorizontal = 12
};

// A colour: automatic, or red/green/blue.
struct Color {
  bool automatic = true;
  std::uint32_t rgb = 0;
  static Color from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {false, (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b};
  }
  bool operator==(const Color&) const = default;
};

// Each field set is applied; unset fields stay as they are.
struct FontChange {
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<bool> bold, italic, strikethrough, superscript, subscript, outline, shadow;
  std::optional<Underline> underline;
  std::optional<Color> color;
};
struct AlignmentChange {
  std::optional<HAlign> horizontal;
  std::optional<VAlign> vertical;
  std::optional<bool> wrap, shrink_to_fit;
  std::optional<int> indent, orientation;
  std::optional<ReadingOrder> reading_order;
};
struct Font {
  std::string name;
  double size = 11;
  bool bold = false, italic = false, strikethrough = false, superscript = false, subscript = false,
       outline = false, shadow = false;
  Underline underline = Underline::None;
  Color color;
};
struct CellFormat {
  Font font;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false, shrink_to_fit = false, locked = true;
  int indent = 0, orientation = 0;
  ReadingOrder reading_order = ReadingOrder::Context;
  std::string number_format;
  std::optional<Color> fill;  // nullopt: no fill
};
struct BorderLine {
  LineStyle line = LineStyle::None;
  BorderWeight weight = BorderWeight::Thin;
  Color color;
  bool operator==(const BorderLine&) const = default;
};

struct PageSetup {
  int paper_size = 9;
  Orientation orientation = Orientation::Portrait;
  double left_margin = 54, right_margin = 54, top_margin = 72, bottom_margin = 72;  // points
  double header_margin = 36, footer_margin = 36;
  bool center_horizontally = false, center_vertically = false;
  std::string left_header, center_header, right_header;
  std::string left_footer, center_footer, right_footer;
  std::string print_title_rows, print_title_columns;  // "$1:$2"
  bool print_gridlines = false;
  int zoom = 100;  // print scale in percent, 10 to 400
  // Manual page breaks: rows (ascending, above 1) that begin a new printed page.
  std::vector<std::int32_t> row_breaks;
};

struct SortKey {
  std::int32_t index;  // column (or row for a left-to-right sort) of the sheet
  bool descending = false;
};
struct SortOptions {
  std::vector<SortKey> keys;  // one to three
  bool header = false;
  bool match_case = false;
  bool top_to_bottom = true;
};

// A counting pivot table: row items down, column items across, the number of
// records (non-blank data-field cells) in each cell, with totals.
struct PivotTableSpec {
  std::string source_sheet;
  Rect source;  // heading row first
  std::string row_field, column_field, data_field;
  std::int32_t row = 3, col = 1;  // where the table is placed on its new sheet
};

// A native column chart drawn over a sheet. Its data are rectangles of the sheet it
// sits on; a series of one column (or row) gives one bar per cell.
struct ChartSeries {
  std::string name;
  Rect categories;  // the point labels
  Rect values;
  // One point (0-based) drawn in a colour of its own and labelled with
  // `reference_label`, such as the unit's average among the classes; -1 for none.
  std::int32_t reference_point = -1;
  std::string reference_label;
  bool operator==(const ChartSeries&) const = default;
};
struct ChartSpec {
  std::string title;
  std::string category_axis_title, value_axis_title;
  std::vector<ChartSeries> series;
  std::int32_t row = 1, col = 1;     // the cell under the chart's top-left corner
  double width = 480, height = 288;  // points
  bool data_labels = false;          // values shown on the points
  bool legend = false;               // the series' names shown below the plot
  // Point and category labels drawn turned a quarter (and every category labelled), so
  // that labels of many narrow bars stay legible side by side.
  bool upright_labels = false;
  bool operator==(const ChartSpec&) const = default;
};

class CommandButton {
 public:
  virtual ~CommandButton() = default;
  virtual std::string name() const = 0;
  virtual std::string caption() const = 0;
  virtual std::string macro() const = 0;
  virtual bool visible() const = 0;
  virtual void set_visible(bool v) = 0;
  // HostError when another button of the sheet has the name.
  virtual void set_name(const std::string& name) = 0;
  virtual void set_macro(const std::string& macro) = 0;
};

class Workbook;

class Sheet {
 public:
  virtual ~Sheet() = default;
  virtual std::string name() const = 0;
  virtual void set_name(const std::string& name) = 0;
  virtual Workbook& workbook() = 0;
  virtual Visibility visibility() const = 0;
  virtual void set_visibility(Visibility v) = 0;
  // Makes the sheet active (and the only selected one); refused for a hidden sheet.
  virtual void select() = 0;
  virtual void remove() = 0;  // deletes the sheet; asks nothing while alerts are off
  virtual void protect(const std::string& password, bool drawing_objects) = 0;
  virtual void unprotect(const std::string& password) = 0;
  virtual bool is_protected() const = 0;

  // Cells and rectangles. Writing text that begins with "=" writes a formula.
  virtual Value value(std::int32_t row, std::int32_t col) = 0;
  virtual Grid values(const Rect& r) = 0;
  // The numbers of r, row by row; a cell without a number (empty, text, logical value,
  // error) is empty. A host may answer this without handing over any text.
  virtual std::vector<std::optional<double>> numbers(const Rect& r) {
    const Grid g = values(r);
    std::vector<std::optional<double>> out(g.cells.size());
    for (std::size_t i = 0; i < g.cells.size(); ++i)
      if (g.cells[i].is_number()) out[i] = g.cells[i].number();
    return out;
  }
  // False only when no cell of r holds a formula; a host that cannot tell cheaply says
  // true, and callers then take the way that holds for formulas too.
  virtual bool may_hold_formulas(const Rect& r) {
    (void)r;
    return true;
  }
  virtual void set_value(std::int32_t row, std::int32_t col, const Value& v) = 0;
  virtual void set_values(const Rect& r, const Grid& g) = 0;
  virtual void set_formula_r1c1(const Rect& r, const std::string& formula) = 0;  // every cell
  virtual std::optional<std::string> formula_r1c1(std::int32_t row, std::int32_t col) = 0;
  virtual std::optional<std::string> formula_a1(std::int32_t row, std::int32_t col) = 0;
  virtual std::string text(std::int32_t row, std::int32_t col) = 0;  // as displayed
  virtual Rect used_range() = 0;
  // The last cell of the used area (the host's special cell "last cell").
  virtual std::pair<std::int32_t, std::int32_t> last_cell() = 0;

  // Selection and clipboard.
  virtual void select_range(const Rect& r) = 0;
  virtual Rect selection() = 0;
  virtual std::pair<std::int32_t, std::int32_t> active_cell() = 0;
  virtual void copy(const Rect& r) = 0;
  virtual void cut(const Rect& r) = 0;
  // Pastes the clipboard with its top-left at (row, col).
  virtual void paste(std::int32_t row, std::int32_t col, PasteKind kind = PasteKind::All) = 0;
  // Inserts cut whole columns before `col`.
  virtual void insert_cut_columns(std::int32_t col) = 0;

  // Structure and contents.
  virtual void insert(const Rect& r, Shift shift) = 0;  // whole rows/columns or cells
  virtual void remove(const Rect& r, Shift shift) = 0;
  virtual void delete_rows(const std::vector<std::int32_t>& rows) = 0;  // batch form
  // Inserts `count` blank rows before each listed row (row numbers as before the call).
  virtual void insert_rows_before(
      const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) = 0;
  virtual void clear_contents(const Rect& r) = 0;
  virtual void clear_comments(const Rect& r) = 0;
  virtual void fill_down(const Rect& r) = 0;
  virtual void fill_right(const Rect& r) = 0;
  virtual void auto_fill(const Rect& source, const Rect& target) = 0;
  // A linear series down (by_columns) or along from each first cell.
  virtual void data_series(const Rect& r, bool by_columns, double step,
                           std::optional<double> stop) = 0;
  virtual int replace(const Rect& r, const std::string& what, const std::string& replacement,
                      bool whole_cell, bool match_case) = 0;
  virtual void sort(const Rect& r, const SortOptions& options) = 0;
  virtual void set_comment(std::int32_t row, std::int32_t col, const std::string& text) = 0;
  virtual std::optional<std::string> comment(std::int32_t row, std::int32_t col) = 0;

  // Formats.
  virtual void set_font(const Rect& r, const FontChange& f) = 0;
  virtual void set_alignment(const Rect& r, const AlignmentChange& a) = 0;
  virtual void set_border(const Rect& r, BorderIndex index, const BorderLine& line) = 0;
  virtual void set_fill(const Rect& r, std::optional<Color> color) = 0;
  virtual void set_number_format(const Rect& r, const std::string& format) = 0;
  virtual void set_locked(const Rect& r, bool locked) = 0;
  virtual void merge(const Rect& r, bool merged) = 0;
  // Data validation: a drop-down list of `choices` on every cell of r, in place of any
  // validation there; other input is refused with `error_message` under `error_title`.
  virtual void set_list_validation(const Rect& r, const std::vector<std::string>& choices,
                                   const std::string& error_title,
                                   const std::string& error_message) = 0;
  // The choices of a cell's drop-down list of fixed texts; empty when it has none.
  virtual std::vector<std::string> list_validation(std::int32_t row, std::int32_t col) = 0;
  virtual CellFormat format(std::int32_t row, std::int32_t col) = 0;
  virtual BorderLine border(std::int32_t row, std::int32_t col, BorderIndex edge) = 0;
  virtual void autofit_columns(std::int32_t first, std::int32_t last) = 0;
  virtual void autofit_rows(std::int32_t first, std::int32_t last) = 0;
  virtual double column_width(std::int32_t col) = 0;
  virtual void set_column_width(std::int32_t col, double width) = 0;
  virtual double row_height(std::int32_t row) = 0;
  virtual void set_row_height(std::int32_t row, double height) = 0;

  virtual PageSetup page_setup() = 0;
  virtual void set_page_setup(const PageSetup& p) = 0;

  // A command button by name; nullptr when the sheet has none of that name.
  virtual CommandButton* button(const std::string& name) = 0;
  virtual std::vector<CommandButton*> buttons() = 0;
  virtual CommandButton& add_button(const std::string& name, const std::string& caption,
                                    const std::string& macro, bool visible) = 0;
  // The sheet's background picture (image file bytes); empty removes it.
  virtual void set_background(const std::string& image_bytes, const std::string& type) = 0;
  virtual bool has_background() = 0;

  // Native charts, an optional capability: a host without them says so here,
  // refuses add_chart and lists none.
  virtual bool can_add_charts() { return false; }
  virtual void add_chart(const ChartSpec& chart) {
    (void)chart;
    throw HostError("此程序不支持在工作表中插入图表");
  }
  virtual std::vector<ChartSpec> charts() { return {}; }
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual std::string name() const = 0;  // file name
  virtual std::string path() const = 0;  // folder, "" when never saved
  virtual std::string full_name() const = 0;
  virtual void save() = 0;
  // Saves in the normal workbook format; a name without extension gets ".xlsx".
  // Overwrites without asking while alerts are off (and always, on this host).
  virtual void save_as(const std::string& path) = 0;
  virtual void close() = 0;  // without saving
  virtual bool saved() const = 0;
  virtual void set_saved(bool s) = 0;
  virtual std::int32_t sheet_count() = 0;
  virtual Sheet& sheet(std::int32_t index) = 0;       // 1-based
  virtual Sheet& sheet(const std::string& name) = 0;  // HostError when missing
  virtual Sheet* find_sheet(const std::string& name) = 0;
  virtual Sheet& active_sheet() = 0;
  // A new sheet before the active one (or after `after`); it becomes active.
  virtual Sheet& add_sheet() = 0;
  virtual Sheet& add_sheet_after(Sheet& after) = 0;
  // Copies `source` before `before`; the copy is named "<name> (2)" and is active.
  virtual Sheet& copy_sheet(Sheet& source, Sheet& before) = 0;
  // Prints the selected sheets.
  virtual void print_selected(int copies, bool collate) = 0;
  // Builds a pivot table on a new sheet added before the active one (it becomes
  // active); `table` receives the rectangle the table covers.
  virtual Sheet& add_pivot_table(const PivotTableSpec& spec, Rect& table) = 0;
  // Workbook content this host cannot keep (listed when it was opened).
  virtual std::vector<std::string> unkept_features() = 0;
};

class CommandBarControl {
 public:
  virtual ~CommandBarControl() = default;
  virtual int type() const = 0;  // 1 button, 10 popup
  virtual std::string caption() const = 0;
  virtual void set_caption(const std::string& c) = 0;
  virtual std::string on_action() const = 0;
  virtual void set_on_action(const std::string& a) = 0;
  virtual bool begin_group() const = 0;
  virtual void set_begin_group(bool b) = 0;
  virtual bool enabled() const = 0;
  virtual void set_enabled(bool e) = 0;
  virtual bool temporary() const = 0;
  virtual int count() = 0;
  virtual CommandBarControl& control(int index) = 0;  // 1-based
  // Adds a control to a popup.
  virtual CommandBarControl& add(int type, bool temporary) = 0;
};

class CommandBar {
 public:
  virtual ~CommandBar() = default;
  virtual std::string name() const = 0;
  virtual int count() = 0;
  virtual CommandBarControl& control(int index) = 0;  // 1-based; HostError when out of range
  virtual CommandBarControl& add(int type, bool temporary) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual std::string version() const = 0;
  virtual int build() const = 0;
  virtual std::string caption() const = 0;
  virtual void set_caption(const std::string& c) = 0;
  virtual bool screen_updating() const = 0;
  virtual void set_screen_updating(bool on) = 0;
  virtual bool display_alerts() const = 0;
  virtual void set_display_alerts(bool on) = 0;
  virtual void clear_cut_copy_mode() = 0;
  virtual int sheets_in_new_workbook() const = 0;
  virtual void set_sheets_in_new_workbook(int n) = 0;
  virtual double inches_to_points(double inches) const = 0;
  virtual bool is_number(const Value& v) const = 0;

  // The active workbook; HostError when there is none.
  virtual Workbook& active_workbook() = 0;
  // The workbook whose macros are running (the assistant workbook).
  virtual Workbook& this_workbook() = 0;
  virtual Workbook& add_workbook() = 0;            // becomes active
  virtual std::vector<Workbook*> workbooks() = 0;  // the open workbooks, in opening order
  virtual void quit() = 0;

  // Between these calls (the command frame makes them) a workbook named by save_as is
  // written once, when it is saved or closed, and files are finished in the background
  // while the command goes on. The end waits for every file and throws HostError with
  // the message of the first that could not be written. Pairs may nest.
  virtual void begin_background_saves() = 0;
  virtual void end_background_saves() = 0;

  virtual CommandBar& menu_bar() = 0;
  virtual CommandBar& command_bar(const std::string& name) = 0;  // HostError when unknown

  virtual double random() = 0;  // the host's seedable source, in [0, 1)

  // Ports the host offers.
  virtual Ui& ui() = 0;
  virtual Printer& printer() = 0;
  virtual LabelDocuments& labels() = 0;
  virtual const Settings& settings() const = 0;
};

}  // namespace host
