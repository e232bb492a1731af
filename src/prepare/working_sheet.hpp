#pragma once
// Working sheets that a command creates in the assistant workbook and deletes before
// it ends (`classes`, `oneclass`, ...).

#include <initializer_list>

#include "host/host.hpp"

namespace prepare {

// Refuses to start over working sheets left by an interrupted run: a HostError naming
// the sheet, raised before anything is changed, so no report is built on stale data.
void require_no_working_sheets(host::Workbook& book, std::initializer_list<const char*> names);

// Deletes the named sheets that exist, with the host's alerts off around the deletions.
void remove_working_sheets(host::Application& app, host::Workbook& book,
                           std::initializer_list<const char*> names);

}  // namespace prepare
