#pragma once
// A counting pivot table: the items of one field down, of another across, and the
// number of records in each cell, with row, column and grand totals. Written as
// plain cells in the layout spreadsheets give a pivot table placed at a cell.

#include <string>

#include "engine/sheet.hpp"

namespace engine {

struct PivotSpec {
  Rect source;  // heading row first, then one record per row
  std::string row_field;
  std::string column_field;
  std::string data_field;  // counted: records whose value in this field is not blank
  CellPos at{3, 1};
};

// Builds the table on `dest` at spec.at and returns the rectangle it covers:
//   at.row     "计数项:<data>" | "<column field>"
//   at.row+1   "<row field>"   | column items ascending ... | "总计"
//   then one row per row item (ascending): item | counts ... | row total
//   last       "总计"          | column totals ...          | grand total
// Items sort as text in the collation order; a blank item shows as "(空白)".
// Throws Error when a field is not a heading of the source.
Rect build_count_pivot(const Sheet& source, const PivotSpec& spec, Sheet& dest);

}  // namespace engine
