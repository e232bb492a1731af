#include "workbook/class_sheet.hpp"

#include <algorithm>

#include "workbook/model.hpp"
#include "workbook/sheet_names.hpp"

namespace workbook {

std::int32_t class_sheet_last_row(host::Sheet& s) {
  const std::int32_t used = s.last_cell().first;
  if (used <= kClassSheetLastRow) return kClassSheetLastRow;
  const host::Grid names = s.values({kClassSheetLastRow + 1, 2, used, 2});
  for (std::int32_t r = names.rows - 1; r >= 0; --r)
    if (!names_nobody(names.at(r, 0))) return kClassSheetLastRow + 1 + r;
  return kClassSheetLastRow;
}

void fill_class_column(host::Sheet& s, const std::string& name, std::int32_t at_least) {
  const std::int32_t bottom = std::max(class_sheet_last_row(s), at_least);
  host::Grid column{bottom - 1, 1, {}};
  column.cells.assign(static_cast<std::size_t>(column.rows), host::Value(name));
  s.set_values({2, 1, bottom, 1}, column);
}

bool names_nobody(const host::Value& name) {
  if (name.is_empty_cell()) return true;
  // Spaces, tabs and ideographic spaces (U+3000, the only character made of the bytes
  // E3 and 80 alone).
  return name.is_text() && name.text().find_first_not_of(" \t\u3000") == std::string::npos;
}

std::string student_count_formula(const std::string& class_name) {
  // The whole column less its heading: no row limit, and rows inserted or deleted
  // anywhere leave the reference whole.
  const std::string sheet = quoted_sheet(class_name);
  return "=COUNTA(" + sheet + "!B:B)-COUNTA(" + sheet + "!B1)";
}

}  // namespace workbook
