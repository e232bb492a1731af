#pragma once
// The arithmetic of the tracking report, on rectangles of values: which snapshot
// column answers each value column of the tracking table, which snapshot row answers
// each student, and the change cells.

#include <cstdint>
#include <vector>

#include "host/value.hpp"

namespace tracking {

// For the value columns of the tracking table (the u subjects, then total, average
// and rank), the 1-based column of the snapshot holding the same figure, or 0 when
// the snapshot has none. Subjects are found by their heading, so a snapshot of other
// subjects (or another order) never compares one subject with another; total,
// average and rank are the snapshot's last three columns.
// `subjects`: the current subject headings; `snapshot_headings`: the snapshot's row 2.
std::vector<std::int32_t> snapshot_columns(const std::vector<host::Value>& subjects,
                                           const std::vector<host::Value>& snapshot_headings);

// Fills the change columns of the students in `table`, a rectangle of the tracking
// table from column A (class in column 2, name in 3, value column 4 + 2k followed by
// its change column). `snapshot` is a rectangle of snapshot rows from column A.
// A student takes the first snapshot row of its class and name not taken by an
// earlier student; a change is written only where both figures are numbers (a
// missing or non-numeric score has no change). Scores, total and average change as
// now minus then, the rank as then minus now, so a better result is positive.
// Returns the number of students matched.
std::int32_t fill_changes(host::Grid& table, const host::Grid& snapshot,
                          const std::vector<std::int32_t>& columns);

}  // namespace tracking
