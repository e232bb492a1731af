#pragma once
// Tables ("list objects"): a named range with a heading row, optional totals row and
// named columns. The engine keeps them with the cells: rows and columns inserted
// inside one grow it, deleted ones shrink it, and the heading cells name its columns.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/address.hpp"
#include "engine/formula/formula.hpp"

namespace engine {

class Sheet;
class Workbook;

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct TableColumn {
  std::uint32_t id = 0;
  std::string name;
  std::string calculated_formula;  // the column's formula as its file wrote it, without '='
  bool calculated_array = false;
  std::string totals_function;  // "sum", "custom" ...; empty for none
  std::string totals_label;
  std::string totals_formula;  // for the "custom" function, as written
  bool totals_array = false;
  XmlAttributes attributes;  // the column's other attributes, as read
  bool operator==(const TableColumn&) const = default;
};

struct Table {
  std::uint32_t id = 0;  // unique in the workbook when written
  std::string name, display_name;
  Rect ref;
  std::int32_t header_rows = 1;  // 0 or 1
  std::int32_t totals_rows = 0;  // 0 or 1
  std::optional<bool> totals_shown;
  XmlAttributes attributes;  // the table's other attributes, as read
  std::vector<TableColumn> columns;
  // The children of the table's <autoFilter> (its criteria, following their columns
  // through column edits) as XML; nullopt: no filter.
  std::optional<std::string> autofilter;
  std::string sort_state;  // <sortState> as read; its ranges move with the table
  std::string style;       // <tableStyleInfo/> as read
  std::string extensions;  // <extLst> as read
  std::string namespaces;  // the part's namespace declarations the kept XML may use
  // The query table part of a table a data query fills, as read; empty for none.
  std::string query_table;
  // Above every id the table's columns have had here, so that a new column never
  // takes the id (and the query's field) of a deleted one.
  std::uint32_t next_column_id = 0;
  bool operator==(const Table&) const = default;
};

// What a structural edit leaves of a table.
enum class TableFate { Kept, Gone, Cut };

// Moves `t` for an edit of its sheet: an edit across its whole width (rows) or height
// (columns) inside it grows or shrinks it, one deleting all of it takes it (Gone), and
// one that would split it or delete its heading or totals row alone is Cut (no
// spreadsheet allows it; the caller drops the table and says so).
TableFate shift_table(Table& t, const formula::Edit& e);

// Applies a structural edit of `s` to its tables; a table cut by it goes, and the
// workbook notes it as content a save loses. Columns inserted inside a table get new
// names in their heading cells.
void shift_sheet_tables(Sheet& s, const formula::Edit& e);

// Rows `at` .. at+count-1 of `s` were just inserted: where they are data rows of a table,
// its calculated columns' formulas go into their empty cells, as spreadsheets fill them.
void fill_calculated_columns(Sheet& s, std::int32_t at, std::int32_t count);

// The tables of `source` for its copy `copy` (already in its workbook), each under a
// name no table of the workbook has (ignoring case): Table1 becomes Table1_2, Table1_3 ...
// (in another workbook it stays Table1 where that is free).
std::vector<Table> copied_tables(const Sheet& source, const Sheet& copy);

// The table a formula on `from` names (ignoring case), or with an empty name the table
// on `from` holding `at`, with its sheet.
std::optional<std::pair<const Sheet*, const Table*>> find_table(const Workbook& wb,
                                                                const Sheet& from,
                                                                std::string_view name, CellPos at);

// Heading cells of `s` that changed rename their columns, in the tables and in every
// formula naming them.
void sync_table_headers(Sheet& s);
// Renames references to the table `old_name` (of sheet `home`, over `ref`) in the
// formulas of the workbook (or of `only`): to `new_name` (empty: kept) and its columns
// by `columns` (old -> new).
void rename_table_references(Workbook& wb, const Sheet* only, SheetId home, const Rect& ref,
                             const std::string& old_name, const std::string& new_name,
                             const std::vector<std::pair<std::string, std::string>>& columns);

// The column names a table's heading cells give (a blank heading keeps the column's
// name; a repeated one gets a number, as spreadsheets name them).
std::vector<std::string> table_column_names(const Sheet& s, const Table& t);

}  // namespace engine
