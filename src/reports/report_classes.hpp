#pragma once
// The class-table entries of the report commands and of the all-student table, for
// the application's class registration.

#include "host/automation.hpp"

namespace reports {

// Adds scorvane.clsCopyTogether, clsRptGradeList, clsRptStuGradeBar, clsGradeSort and
// clsOneBtnAnalyse.
void register_classes(host::ClassTable& table);

}  // namespace reports
