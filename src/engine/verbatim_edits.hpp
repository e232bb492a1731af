#pragma once
// Formulas and extension entries kept as their file wrote them cannot follow rows
// and columns that move: an edit that may leave one pointing at other cells than it
// meant is recorded as content the next save cannot keep, so the save asks first.

#include "engine/address.hpp"
#include "engine/formula/formula.hpp"

namespace engine {

class Sheet;
class Workbook;

// Called before rows or columns of `edited` move.
void note_edit_past_verbatim(Workbook& wb, SheetId edited);

// Called when a formula of `s` is copied (filled, pasted) or sorted from one cell to
// another: its text, kept as written, stays as it was, so relative references in it
// no longer mean what a spreadsheet's copy would. Copying the text is what can be
// done (refusing would stop fills and reports over whole ranges); the note makes the
// next save ask.
void note_verbatim_moved(const Sheet& s, const formula::Formula& f, CellPos from, CellPos to);

}  // namespace engine
