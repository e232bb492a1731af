#pragma once
// The rows of a class sheet: the template lays out rows 2 to 100, but a class may be
// longer, and every row a student stands in belongs to the class.

#include <cstdint>
#include <string>

#include "host/host.hpp"

namespace workbook {

// The last row of the student area: row 100, or the last row below it with a name.
std::int32_t class_sheet_last_row(host::Sheet& s);

// Writes the class name into column A from row 2 down to class_sheet_last_row, or
// to `at_least` when that is further down.
void fill_class_column(host::Sheet& s, const std::string& name, std::int32_t at_least = 0);

// A name cell that names nobody: blank, 0, or text of spaces only. Such a row is no
// student (or examinee), whatever else it holds.
bool names_nobody(const host::Value& name);

// The settings' student count of a class as the template writes it: the names on
// its class sheet, however long the class is.
std::string student_count_formula(const std::string& class_name);

}  // namespace workbook
