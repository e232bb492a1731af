#pragma once
// References to the parts of a table by name: Table1[列], Table1[[#This Row],[列]],
// [@列], Table1[#All], Table1[[列1]:[列2]] ... A reference keeps its text as written and
// finds the table's cells when it is computed, so rows and columns that move with the
// table need no change to the formula.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address.hpp"
#include "engine/value.hpp"

namespace engine::formula {

// The parts of a table that a reference may name, as a set.
constexpr std::uint8_t kAreaData = 1, kAreaHeaders = 2, kAreaTotals = 4, kAreaAll = 8,
                       kAreaThisRow = 16;

struct StructuredSpec {
  std::uint8_t areas = 0;                 // none: the data rows
  std::string first_column, last_column;  // empty: every column; last empty: one column
};

// What a table is now, for computing a reference to it.
struct TableInfo {
  SheetId sheet = kNoSheet;
  Rect ref;
  std::int32_t header_rows = 1, totals_rows = 0;
  std::vector<std::string> columns;
};

// The end of the bracketed part that starts at `s[start]` ('['), past its ']'; nullopt
// when it does not close.
std::optional<std::size_t> structured_end(std::string_view s, std::size_t start);

// Reads the bracketed part ("[[#This Row],[列]]"); nullopt when it is not one.
std::optional<StructuredSpec> parse_structured(std::string_view bracketed);

// The cells a reference names in `t` for a formula at `origin` of `sheet`, or the
// error it gives (#REF! for a missing part or column, #VALUE! for "this row" outside).
struct StructuredCells {
  Rect rect;
  std::optional<ErrorCode> error;
};
StructuredCells resolve_structured(const StructuredSpec& spec, const TableInfo& t, SheetId sheet,
                                   CellPos origin);

// The table a written reference names ("Table1[列]" -> "Table1"; "[@列]" -> "") and its
// bracketed part.
std::string_view structured_table(std::string_view text);
std::string_view structured_part(std::string_view text);

// A written reference in the form files hold, which other programs may require: the
// table named (`home_table`, the table holding the formula, where the text names
// none) and "this row" spelled out ("[@列]" -> "Table1[[#This Row],[列]]"). Without
// a table to name, the text stays as written.
std::string file_form_structured(std::string_view text, std::string_view home_table);

}  // namespace engine::formula

namespace engine::formula {

// A written reference with its table renamed (when it names `old_table`; an empty
// `new_table` keeps the name) and its columns renamed by `columns` (old -> new,
// ignoring case), escaping what the new names need; the rest stays as written.
std::string renamed_structured(std::string_view text, std::string_view old_table,
                               std::string_view new_table,
                               const std::vector<std::pair<std::string, std::string>>& columns);

}  // namespace engine::formula
