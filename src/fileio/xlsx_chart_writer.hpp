#pragma once
// Native column charts of a sheet, written with the .xlsx library's chart support.

#include <xlsxwriter.h>

#include "engine/sheet.hpp"

namespace fileio {

// Adds every chart of `sheet` to the package and places it over `ws`. The series
// refer to the sheet's own cells, so every reader draws them from the saved values.
void write_charts(lxw_workbook* book, lxw_worksheet* ws, const engine::Sheet& sheet);

}  // namespace fileio
