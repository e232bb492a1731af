#pragma once
// The native column charts of the analysis reports, placed beside their tables.

#include <optional>
#include <string>

#include "host/host.hpp"

namespace reports {

// One subject's table (heading rows 1 to 4, class rows from row 5, then the unit's
// closing row): a bar per class average, and the unit's average as a reference bar
// labelled "{scope}平均" (the closing row's class cell takes that name, the bar's
// category). Placed under the table across the printed page, on a page of its own when
// it does not fit under the table. nullopt when the table has no class row.
std::optional<host::ChartSpec> subject_average_chart(host::Sheet& sheet, const std::string& subject,
                                                     const std::string& scope_word);

// The result sheet of every subject, block under block: the class averages of each
// subject, clustered by class, with a legend. The chart draws a table of its own,
// written right of the analysis (classes down, a column per subject), so every subject
// has its series over the same classes: a class without a subject's result is an
// empty point.
std::optional<host::ChartSpec> unit_average_chart(host::Sheet& sheet);

}  // namespace reports
