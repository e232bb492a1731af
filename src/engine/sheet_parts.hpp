#pragma once
// The plain parts of a sheet besides its cells: page set-up, protection, comments,
// command buttons, data validation and conditional formats.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/address.hpp"
#include "engine/style.hpp"

namespace engine {

enum class Visibility : std::uint8_t { Visible, Hidden, VeryHidden };
enum class Orientation : std::uint8_t { Portrait, Landscape };

// Margins in points (72 to the inch).
struct PageSetup {
  int paper_size = 9;  // the host's paper code; 9 = A4
  Orientation orientation = Orientation::Portrait;
  double left_margin = 54, right_margin = 54, top_margin = 72, bottom_margin = 72;
  double header_margin = 36, footer_margin = 36;
  bool center_horizontally = false;
  bool center_vertically = false;
  std::string left_header, center_header, right_header;
  std::string left_footer, center_footer, right_footer;
  std::string print_title_rows;     // "$1:$2", empty for none
  std::string print_title_columns;  // "$A:$B", empty for none
  bool print_gridlines = false;
  int zoom = 100;
  // Printed scaled to fit this many pages across and down (0: as many as it takes)
  // in place of `zoom`.
  bool fit_to_pages = false;
  int fit_width = 1, fit_height = 1;
  // Manual page breaks: rows and columns (ascending, above 1) that begin a new
  // printed page.
  std::vector<std::int32_t> row_breaks;
  std::vector<std::int32_t> col_breaks;
  // Printing choices the reports leave alone, kept as a file gives them.
  std::optional<int> first_page_number;  // numbers pages from this one; none: automatic
  bool over_then_down = false;           // page order: across the columns first
  bool black_and_white = false;
  bool draft = false;
  bool print_headings = false;  // row numbers and column letters
  std::string cell_comments;    // "asDisplayed", "atEnd"; empty: not printed
  std::string print_errors;     // "blank", "dash", "NA"; empty: as shown
  // Headers and footers of even and first pages (whole codes, "&L...&C...&R..."),
  // used where the flags say so; and whether the odd ones scale and align with the page.
  bool different_odd_even = false, different_first = false;
  std::string even_header, even_footer, first_header, first_footer;
  bool header_scale_with_doc = true, header_align_with_margins = true;
  bool operator==(const PageSetup&) const = default;
};

// The sheet's own properties besides its tab colour.
struct SheetProperties {
  // Where the summary rows and columns of grouped ones stand, whether the outline
  // symbols show, and whether outline styles apply.
  bool summary_below = true, summary_right = true;
  bool show_outline_symbols = true, outline_styles = false;
  std::string code_name;     // the sheet's name for macros; empty: none
  bool filter_mode = false;  // its filter hides rows
  bool operator==(const SheetProperties&) const = default;
};

// How the sheet shows in its window: panes, zoom and gridlines.
enum class PaneState : std::uint8_t { None, Frozen, Split };
struct SheetView {
  PaneState pane = PaneState::None;
  // Frozen: the columns and rows held in place (counts). Split: where the window is
  // divided, in twentieths of a point from the top-left, as the file holds it.
  double x_split = 0, y_split = 0;
  CellPos top_left{1, 1};  // the first cell shown in the bottom-right pane
  std::string active_pane = "bottomRight";
  int zoom = 100;  // percent, 10 to 400
  bool show_gridlines = true;
  bool operator==(const SheetView&) const = default;
};

// A link on a cell or range: to an address outside the workbook (a web page, a mail
// address, a file; `location` then a place inside it) or, with no target, to a place
// in the workbook (`location`: "'成绩'!A1" or a defined name).
struct Hyperlink {
  Rect ref;
  std::string target;
  std::string location;
  std::string tooltip;
  std::string display;
  bool operator==(const Hyperlink&) const = default;
};

struct Protection {
  bool on = false;
  std::uint16_t password_hash = 0;  // the legacy 16-bit hash; 0 = no password
  bool drawing_objects = false;
  bool contents = true;
  bool scenarios = false;
  bool operator==(const Protection&) const = default;
};

// The legacy sheet-protection hash the workbook file format stores.
std::uint16_t legacy_password_hash(const std::string& password);

// A run of a comment's text in its own font: the font as the file states it (the
// <rPr> element's XML), and the run's text.
struct CommentRun {
  std::string font;
  std::string text;
  bool operator==(const CommentRun&) const = default;
};

struct Comment {
  std::string text;
  std::string author;
  // The text in runs of fonts (bold, colour, size ...), as read; used while their
  // texts still make up `text`.
  std::vector<CommentRun> runs;
  bool visible = false;          // shown all the time, not only under the pointer
  double width = 0, height = 0;  // the box in points; 0 for the usual size
  bool operator==(const Comment&) const = default;
};
// The comment's runs when they still spell its text; nullptr otherwise.
const std::vector<CommentRun>* current_runs(const Comment& c);

// A named form button on a sheet that runs a macro.
struct CommandButton {
  std::string name;
  std::string caption;
  std::string macro;
  bool visible = true;
  bool operator==(const CommandButton&) const = default;
};

// How a rule compares a cell with its formulas (the second only for the two
// range operators).
enum class Comparison : std::uint8_t {
  Between,
  NotBetween,
  Equal,
  NotEqual,
  Greater,
  Less,
  GreaterOrEqual,
  LessOrEqual
};

enum class ValidationKind : std::uint8_t {
  Any,
  WholeNumber,
  Decimal,
  List,
  Date,
  Time,
  TextLength,
  Custom
};
enum class ValidationAlert : std::uint8_t { Stop, Warning, Information };

// What a cell accepts, on a set of ranges. Formulas are A1 text without '=' (a list
// of choices is the string constant "\"是,否\"" or a range such as "$A$1:$A$9"),
// relative to the top-left cell of the first range.
struct DataValidation {
  std::vector<Rect> ranges;
  ValidationKind kind = ValidationKind::Any;
  Comparison op = Comparison::Between;
  std::string formula1, formula2;
  bool allow_blank = true;
  bool in_cell_dropdown = true;  // lists only
  bool show_input = true;
  bool show_error = true;
  ValidationAlert alert = ValidationAlert::Stop;
  std::string input_title, input_message, error_title, error_message;
  bool operator==(const DataValidation&) const = default;
};

// A drop-down list of fixed choices on `ranges`; Error when a choice holds a comma
// or the list is longer than the file format allows (255 characters).
DataValidation list_validation(std::vector<Rect> ranges, const std::vector<std::string>& choices);
// The choices of a list given as a string constant; nullopt for any other validation.
std::optional<std::vector<std::string>> list_choices(const DataValidation& v);

// The format a conditional format lays over a cell: only what is set changes.
struct FormatChange {
  std::optional<bool> bold, italic, strikethrough;
  std::optional<Underline> underline;
  std::optional<Color> font_color;
  std::optional<Color> fill_color;
  std::string number_format;  // empty: unchanged
  bool operator==(const FormatChange&) const = default;
};

// A cell's value compared with formulas, a formula that must be true, or one of the
// file format's other rules (top ten, duplicates, text contained, colour scales, data
// bars, icon sets ...) kept as the file states it.
enum class ConditionKind : std::uint8_t { CellValue, Expression, Other };

struct ConditionalRule {
  ConditionKind kind = ConditionKind::CellValue;
  Comparison op = Comparison::Equal;  // CellValue only
  std::vector<std::string> formulas;  // as DataValidation's: A1 text without '='
  FormatChange format;
  bool has_format = true;  // colour scales, data bars and icon sets have none
  bool stop_if_true = false;
  int priority = 1;
  // Other rules: the file's rule type, its further attributes (rank="10",
  // text="缺考" ...) and its child elements besides the formulas, as XML.
  std::string type;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string body;
  // The id pairing the rule with its extension rule (a data bar's further settings).
  std::string ext_id;
  bool operator==(const ConditionalRule&) const = default;
};

struct ConditionalFormat {
  std::vector<Rect> ranges;
  std::vector<ConditionalRule> rules;
  bool operator==(const ConditionalFormat&) const = default;
};

// A conditional format of the file format's extensions (data bars with negative
// values, icon sets of chosen icons, rules that name other sheets ...), kept as the
// file states it: its rules as XML around their formulas (A1 text without '=',
// relative to the top-left cell of the first range), so that the formulas move with
// the cells. `xml` holds one piece more than `formulas`: the XML before each formula
// and after the last.
struct ExtConditionalFormat {
  std::vector<Rect> ranges;
  std::vector<std::string> formulas;
  std::vector<std::string> xml{std::string()};
  std::vector<std::pair<std::string, std::string>> attributes;  // of the format itself
  bool operator==(const ExtConditionalFormat&) const = default;
};

// Small charts in cells, in groups sharing their settings: each shows the data of
// `source` (A1 text of a range, usually on a named sheet) in the cell `place`.
struct Sparkline {
  std::string source;
  CellPos place;
  bool operator==(const Sparkline&) const = default;
};
struct SparklineGroup {
  std::vector<std::pair<std::string, std::string>> attributes;  // type, markers, axis ...
  std::string colors;      // the group's colour elements, as XML
  std::string date_range;  // the range of the dates axis, "" for none
  std::vector<Sparkline> sparklines;
  bool operator==(const SparklineGroup&) const = default;
};

// What-if scenarios: named sets of values for input cells, shown on demand.
struct ScenarioCell {
  CellPos cell;
  std::string value;
  std::vector<std::pair<std::string, std::string>> attributes;  // deleted, undone, numFmtId
  bool operator==(const ScenarioCell&) const = default;
};
struct Scenario {
  std::vector<std::pair<std::string, std::string>> attributes;  // name, user, comment ...
  std::vector<ScenarioCell> cells;
  bool operator==(const Scenario&) const = default;
};
struct Scenarios {
  std::vector<std::pair<std::string, std::string>> attributes;  // current, show
  std::vector<Rect> result_cells;
  std::vector<Scenario> list;
  bool operator==(const Scenarios&) const = default;
};

}  // namespace engine
