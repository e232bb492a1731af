#pragma once
// Grade slips from a table with its heading in row 1 and one student a row below it.

#include <cstdint>

#include "host/host.hpp"

namespace reports {

// Inserts a copy of the heading row (row 1, columns 1 to `width`) above every student
// after the first, rows 3 to `last`, in one pass: each student's row then follows its
// own heading, ready to be cut out.
void insert_slip_headings(host::Sheet& table, std::int32_t last, std::int32_t width);

}  // namespace reports
