#pragma once
// The native column charts of the analysis reports, placed beside their tables.

#include <optional>
#include <string>

#include "host/host.hpp"

namespace reports {

// One subject's table (heading rows 1 to 4, class rows from row 5, then the unit's
// closing row): a bar per class average, and the unit's average as a reference bar
// labelled "{scope}平均". nullopt when the table has no class row.
std::optional<host::ChartSpec> subject_average_chart(host::Sheet& sheet, const std::string& subject,
                                                     const std::string& scope_word);

// The result sheet of every subject, block under block: the class averages of each
// subject, clustered by class. A block whose classes differ from the first block's
// has no series (its bars would stand over the wrong classes).
std::optional<host::ChartSpec> unit_average_chart(host::Sheet& sheet);

}  // namespace reports
