#pragma once
// The formula engine's contract with the rest of the spreadsheet engine.
//
// A Formula is parsed once and then immutable, so a formula filled down 100,000
// rows is one shared object: relative references are stored as offsets from the
// formula's own cell, absolute ones as positions, other sheets by SheetId. An
// unqualified reference means "the formula's own sheet", so a copied sheet's
// formulas point at the copy without any rewrite.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/address.hpp"
#include "engine/external_book.hpp"
#include "engine/formula/structured_ref.hpp"
#include "engine/value.hpp"

namespace engine::formula {

class Formula;
struct RefSpec;
using FormulaPtr = std::shared_ptr<const Formula>;

// The place of a cell in an array formula's range.
struct ArrayShape {
  std::int32_t rows = 0, cols = 0;  // the range; 0 rows: not an array formula
  std::int32_t row = 0, col = 0;    // this cell, from the range's top-left (0, 0)
  // A dynamic array formula of newer files, over the range its result spilled into
  // (other programs resize it); false: one entered over a fixed range.
  bool dynamic = false;
  bool operator==(const ArrayShape&) const = default;
};

// Sheet names for parsing and printing. A name resolves case-insensitively.
struct SheetNames {
  std::function<std::optional<SheetId>(std::string_view name)> find;
  std::function<std::string(SheetId id)> name_of;
};

// Parse errors are engine::Error with a Chinese description naming the problem
// (e.g. "公式有误：第 5 个字符处缺少右括号"). Text starts with '=' (a leading '+' or '-'
// after it is allowed as usual). `origin` is the cell the formula lives in.
FormulaPtr parse_a1(std::string_view text, CellPos origin, const SheetNames& names);
FormulaPtr parse_r1c1(std::string_view text, CellPos origin, const SheetNames& names);

// Printing, with the leading '='. Sheet names are quoted when needed ('高一(1)班'!A1).
std::string to_a1(const Formula& f, CellPos origin, const SheetNames& names);
std::string to_r1c1(const Formula& f, const SheetNames& names);
// As to_a1, with table references in the form files hold (file_form_structured);
// `home_table`: the table holding the formula's cell, empty for none.
std::string to_file_a1(const Formula& f, CellPos origin, const SheetNames& names,
                       std::string_view home_table);

// Find and replace in formulas' A1 text, done on the parsed tree where that is known to
// give what replacing in the printed text and parsing it again gives: when `what` holds
// '$' or '!' (printed only inside references, strings, names and error values) and no
// character that separates a formula's parts, every match lies within one of those, so
// a reference can be replaced and parsed on its own. Anything else is Unknown.
class RefTextReplace {
 public:
  RefTextReplace(std::string_view what, std::string_view replacement, bool match_case,
                 const SheetNames& names);
  ~RefTextReplace();
  enum class Outcome { Unknown, NoMatch, Replaced };
  struct Result {
    Outcome outcome = Outcome::Unknown;
    FormulaPtr formula;  // Replaced: the new formula
  };
  // Unknown: the caller replaces in the printed text (to_a1) and parses that.
  Result apply(const Formula& f, CellPos origin);

 private:
  struct Prefix {
    std::string text;  // "'高一(1)班'!"
    bool may_match;    // a match may take in some of it
  };
  const Prefix& prefix(SheetId sheet, CellPos origin);
  // One reference's new text parsed at `origin`; nullopt when it reads as anything else.
  std::optional<RefSpec> parse_ref(const std::string& text, CellPos origin);
  struct Memo;  // sheet prefixes and reference texts already parsed, for this search
  std::string what_, replacement_;
  bool match_case_;
  const SheetNames& names_;
  bool usable_ = false;
  std::unique_ptr<Memo> memo_;
};

// A structural edit of one sheet, or of the sheet set.
struct Edit {
  enum class Kind {
    InsertRows,   // `count` rows inserted before row `at` of `sheet` (within columns [lo, hi])
    DeleteRows,   // rows at .. at+count-1 deleted from `sheet` (within columns [lo, hi])
    InsertCols,   // `count` columns inserted before column `at` (within rows [lo, hi])
    DeleteCols,   // columns at .. at+count-1 deleted (within rows [lo, hi])
    DeleteSheet,  // every reference to `sheet` becomes #REF!
  };
  Kind kind = Kind::InsertRows;
  SheetId sheet = kNoSheet;
  std::int32_t at = 1;
  std::int32_t count = 0;
  // The band of the other dimension that moves: whole rows/columns use 1..max.
  // Inserting or deleting a cell rectangle with shift moves only that band; a
  // reference is shifted only when it lies wholly inside the band.
  std::int32_t lo = 1;
  std::int32_t hi = kMaxCols;
};

// Applies `edit` to a formula that lives in `formula_sheet` at `old_origin` and
// will live at `new_origin` after the edit (the engine moves cells; the formula
// only keeps its references right). References into deleted cells become #REF!.
// Returns nullptr when the formula is unchanged, so callers can keep the shared one.
FormulaPtr adjust(const Formula& f, SheetId formula_sheet, CellPos old_origin, CellPos new_origin,
                  const Edit& edit);

// Whole rows inserted or deleted on `sheet` in one pass: the same outcome as applying
// each place as an Edit, from the bottom up. `places` are (first row, count) in the
// sheet's numbering before the batch, sorted by row; deleted runs do not overlap or
// touch, inserted places may share a row.
class RowBatch {
 public:
  RowBatch(SheetId sheet, bool insert, std::vector<std::pair<std::int32_t, std::int32_t>> places);

  SheetId sheet() const { return sheet_; }
  bool insert() const { return insert_; }
  // Where row `r` goes, or nullopt when it is deleted.
  std::optional<std::int32_t> map_row(std::int32_t r) const;
  // Rows inserted at or before `r` (insert), or deleted rows before `r` (delete).
  std::int32_t shift_at(std::int32_t r) const;
  // For a delete: whether row `r` is deleted.
  bool deleted(std::int32_t r) const;
  // For a delete: the first row at or after `r` that stays (0 when none), and the
  // last row at or before `r` that stays (0 when none).
  std::int32_t first_kept_from(std::int32_t r) const;
  std::int32_t last_kept_to(std::int32_t r) const;

 private:
  // The number of places that start at or before row `r`.
  std::size_t places_upto(std::int32_t r) const;
  SheetId sheet_;
  bool insert_;
  std::vector<std::pair<std::int32_t, std::int32_t>> places_;
  std::vector<std::int32_t> prefix_;  // counts of places_[0..i]
};

FormulaPtr adjust(const Formula& f, SheetId formula_sheet, CellPos old_origin, CellPos new_origin,
                  const RowBatch& batch);

// True when a reference of `f` names `sheet` explicitly (Sheet!A1), whatever the
// formula's own sheet.
bool names_sheet(const Formula& f, SheetId sheet);
// Calls `visit` for each sheet named explicitly in a reference of `f` (repeats possible).
void for_each_named_sheet(const Formula& f, const std::function<void(SheetId)>& visit);

// A formula copied (fill, paste, autofill) from `from` to `to`: relative references
// keep their offsets, so this is the same object unless a reference would leave the
// sheet, which then becomes #REF!.
FormulaPtr moved(const FormulaPtr& f, CellPos from, CellPos to);
// A formula a sort moved from `from` to `to`: as moved, but references into other
// workbooks keep naming the same cells (a sort moves only this workbook's cells).
FormulaPtr sorted(const FormulaPtr& f, CellPos from, CellPos to);

// A copy of a sheet: qualified references to `from` are pointed at `to`. nullptr when
// none names `from`, so the copy shares the formula.
FormulaPtr retarget_sheet(const Formula& f, SheetId from, SheetId to);

// One static reference of a formula at `origin`: its sheet (kNoSheet = own sheet)
// and rectangle. INDIRECT and INDEX reach further at evaluation time.
struct Precedent {
  SheetId sheet = kNoSheet;
  Rect rect;
};
void for_each_precedent(const Formula& f, CellPos origin,
                        const std::function<void(const Precedent&)>& visit);

// True when evaluation may depend on more than the static references or on
// nothing but the clock or random source (INDIRECT, RAND, OFFSET...).
bool is_volatile(const Formula& f);

// The formula of one cell of an array formula entered over `shape.rows` x `shape.cols`
// cells with `anchor` (parsed at the range's top-left) as its text: every cell computes
// the same array, in which each shows its own element; its references name the
// anchor's cells from wherever the cell is.
FormulaPtr array_part(const Formula& anchor, ArrayShape shape);
const ArrayShape& array_shape(const Formula& f);

// True when `f` calls a function the engine does not have or uses a name it cannot
// resolve. Such a formula is kept as written, but its cell shows the result its file
// stored (#NAME? when there is none) rather than a computed one.
bool is_uncomputed(const Formula& f);
// A formula the engine cannot read, kept as `text` (the file's text without '=') so
// that it prints back unchanged; like an uncomputed formula its cell shows the result
// its file stored. It has no references the engine knows of, so edits leave it alone.
FormulaPtr verbatim(std::string text);
bool is_verbatim(const Formula& f);
// The names of the functions `f` calls that the engine does not have (upper case,
// repeats possible).
void for_each_unknown_function(const Formula& f,
                               const std::function<void(const std::string&)>& visit);

// `f` with its references to table `old_table` renamed (see renamed_structured);
// references without a table name count as naming it when `inside` (the formula sits
// in that table). nullptr when nothing changes.
FormulaPtr rename_table_refs(const Formula& f, bool inside, std::string_view old_table,
                             std::string_view new_table,
                             const std::vector<std::pair<std::string, std::string>>& columns);

// What evaluation needs from the workbook. The engine guarantees that the static
// precedents have been computed before `evaluate` is called, so cell_value() on
// them is cheap and never recursive; for dynamic references it may compute.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // The value of a cell (the result of a formula cell); Empty for a blank cell.
  virtual Value cell_value(SheetId sheet, std::int32_t row, std::int32_t col) = 0;
  // Visits the non-blank cells of a rectangle, row by row, left to right.
  virtual void for_each_value(
      SheetId sheet, const Rect& rect,
      const std::function<void(std::int32_t row, std::int32_t col, const Value&)>& visit) = 0;
  // The last row and column holding anything on a sheet, to clip whole-column ranges.
  virtual CellPos used_extent(SheetId sheet) = 0;
  virtual std::optional<SheetId> find_sheet(std::string_view name) = 0;
  // The formula of a cell, or nullptr (ISFORMULA; SUBTOTAL passes over cells that
  // hold subtotals themselves).
  virtual FormulaPtr formula_at(SheetId /*sheet*/, std::int32_t /*row*/, std::int32_t /*col*/) {
    return nullptr;
  }
  // The name of a sheet, for CELL("address") and ADDRESS across sheets.
  virtual std::string sheet_name(SheetId /*sheet*/) { return {}; }
  // The sheets from `first` to `last` in the workbook's order (either way round), for
  // references across sheets; none when either is unknown.
  virtual std::vector<SheetId> sheet_span(SheetId first, SheetId last) {
    return first == last ? std::vector<SheetId>{first} : std::vector<SheetId>{};
  }
  // The host's seedable random source, uniform in [0, 1).
  virtual double random() = 0;
  // What a defined name stands for, as formula text without '=' ("Sheet1!$A$1:$B$9"):
  // the name of the formula's sheet first, then the workbook's; empty when undefined.
  virtual std::string defined_name(std::string_view /*name*/, SheetId /*sheet*/) { return {}; }
  // The table of that name in the formula's workbook (ignoring case), or with an empty
  // name the table on `sheet` holding `origin`; nullopt when there is none.
  virtual std::optional<TableInfo> table(std::string_view /*name*/, SheetId /*sheet*/,
                                         CellPos /*origin*/) {
    return std::nullopt;
  }
  // What the formula's workbook cached of the workbook it links to as number `book`
  // ("[1]" is 1); nullptr when it has no such link.
  virtual const ExternalBook* external_book(SheetId /*sheet*/, std::int32_t /*book*/) {
    return nullptr;
  }
  // Whether the workbook counts dates from 1904 (day 0 is 1904-01-01).
  virtual bool date1904() { return false; }
  // The local date and time as a serial number (days since 1900-01-00), for TODAY
  // and NOW; tests give a fixed one.
  virtual double now();
  // A cache that lives while no cell changes (cleared by the engine on every change).
  // Functions use it for work shared by many cells, e.g. the sorted values of a RANK range.
  virtual struct EvalCache& cache() = 0;
};

// Evaluates a formula living in `sheet` at `origin`. Never throws for bad data:
// problems become error values.
Value evaluate(const Formula& f, SheetId sheet, CellPos origin, EvalContext& ctx);

// True when `f` uses defined names, and when one of them is not defined for a formula
// on `sheet` (the formula then keeps its stored result, like an uncomputed one).
bool uses_names(const Formula& f);
bool names_undefined(const Formula& f, SheetId sheet, EvalContext& ctx);

// The cache behind EvalContext::cache(): defined by the formula engine.
struct EvalCache {
  EvalCache();
  ~EvalCache();
  void clear();
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace engine::formula
