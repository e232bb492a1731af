#pragma once
// Students the exam-to-exam commands cannot tell apart: they know a student by class
// and name, so two students of one name in one class share one key. The user hears
// of each such pair once, before anything is written.

#include <cstdint>
#include <string>

#include "host/host.hpp"

namespace tracking {

// The class and name pairs that stand more than once among the rows of `who`, one
// line each ("\n  高一(1)班：罗雨（2 人）"), in the order they first appear; "" when none.
std::string duplicate_students(const host::Grid& who, std::int32_t class_col,
                               std::int32_t name_col);

// The same over the exam history store's records (columns exam, class, name): pairs
// within one save (saves are parted by an empty row), each pair told once however many
// saves hold it. An exam saved twice is no pair.
std::string duplicate_students_in_store(const host::Grid& records);

// Tells the user of `lines` (from duplicate_students), once in a menu item's run.
void tell_duplicate_students(host::Application& app, const std::string& lines);

// The same for the rows from `first_row` down of the all-student table (class in
// column B, name in column C).
void tell_duplicate_students(host::Application& app, host::Sheet& table, std::int32_t first_row);

}  // namespace tracking
