#pragma once
// Drawings a file brought (pictures, shapes, text boxes, charts): kept as the parts
// the file held, with the cells their objects are anchored to and the cell ranges
// their charts draw, so that both follow the sheet's structural edits.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/address.hpp"
#include "engine/carried_part.hpp"
#include "engine/defined_name.hpp"
#include "engine/formula/formula.hpp"

namespace engine {

// A corner of an anchored object: the cell under it (1-based) and the offset into
// that cell, in the file's units.
struct AnchorCorner {
  CellPos cell{1, 1};
  std::int64_t col_offset = 0, row_offset = 0;
};

enum class AnchorKind : std::uint8_t {
  TwoCell,   // moves and sizes with its cells
  OneCell,   // moves with its top-left cell, keeps its size
  Absolute,  // stays where it is
};

// One object of a drawing, as its anchor element; its corners are the model's.
struct DrawingAnchor {
  std::string xml;  // the whole anchor element as read (its corners are rewritten on save)
  AnchorKind kind = AnchorKind::TwoCell;
  AnchorCorner from, to;  // `to` only for two-cell anchors
};

// A chart part of a drawing: its text around the references of its series, titles
// and categories (pieces.size() == refs.size() + 1). A reference is a formula on the
// drawing's sheet at A1; one that did not parse stays as the file has it (`raw`).
struct CarriedChart {
  std::string part;  // the chart's part name among the drawing's parts
  std::vector<std::string> pieces;
  std::vector<formula::FormulaPtr> refs;
  std::vector<std::string> raw;      // each reference as the file's XML has it
  std::vector<std::string> read_as;  // each reference as printed when read (kept as
                                     // written while it prints the same)
};

struct Drawing {
  std::string head, tail;  // the drawing part around its anchors
  std::string name;        // the drawing's part name in the file it came from
  std::vector<DrawingAnchor> anchors;
  // Every part the drawing relates to, however deep, with their relationship parts,
  // and the drawing's own relationship part.
  std::vector<CarriedPart> parts;
  std::vector<CarriedChart> charts;
  bool empty() const { return anchors.empty(); }
};

// A chart sheet a file brought. The engine has no such sheets: it keeps the sheet
// with its name and its place among the worksheets.
struct ChartSheet {
  std::string name;
  std::string state;               // as the file states it: "" (shown), "hidden", "veryHidden"
  SheetId after = kNoSheet;        // the worksheet it follows; kNoSheet: before them all
  std::vector<DefinedName> names;  // the names local to it (their `sheet` unused)
  std::string xml;                 // the chart sheet's part, without its drawing element
  Drawing drawing;
};

// Moves the anchors of a drawing on the edited sheet as a spreadsheet moves objects:
// a two-cell object moves and sizes with its cells (one whose rows or columns are
// all deleted shrinks to nothing at the cut, and stays); a one-cell object moves
// with its top-left cell and keeps its size; an absolute one stays.
void shift_anchors(std::vector<DrawingAnchor>& anchors, const formula::Edit& e);
// Keeps the chart references of a drawing on `sheet` right under an edit of any sheet.
void shift_chart_refs(std::vector<CarriedChart>& charts, SheetId sheet, const formula::Edit& e);
// The objects lying on one line of a sorted range go with their line: `where[i]` is
// the new place of line `first + i`.
void sort_anchors(std::vector<DrawingAnchor>& anchors, const Rect& range, bool rows,
                  const std::vector<std::int32_t>& where);
// A copy of a sheet: its charts' references to `from` now name `to`.
void retarget_chart_refs(std::vector<CarriedChart>& charts, SheetId from, SheetId to);

}  // namespace engine
