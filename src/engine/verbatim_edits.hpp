#pragma once
// Formulas and extension entries kept as their file wrote them cannot follow rows
// and columns that move: an edit that may leave one pointing at other cells than it
// meant is recorded as content the next save cannot keep, so the save asks first.

#include "engine/address.hpp"

namespace engine {

class Workbook;

// Called before rows or columns of `edited` move.
void note_edit_past_verbatim(Workbook& wb, SheetId edited);

}  // namespace engine
