#pragma once
// The panes of a sheet's window and the selection in them, written straight into the
// worksheet part (the writing library measures splits in its own units and cannot
// place a selection in a chosen pane).

#include <string>

#include "engine/sheet.hpp"

namespace fileio {

// The <pane/> and <selection/> children of the sheet's <sheetView>; empty when the
// sheet has no panes (the library writes the plain view itself).
std::string sheet_view_panes_xml(const engine::Sheet& s);

}  // namespace fileio
