// Objects a file brought move with the cells under structural edits as a
// spreadsheet moves them; their charts' ranges move like formula references.

#include <gtest/gtest.h>

#include "engine/drawing.hpp"
#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::AnchorCorner;
using engine::AnchorKind;
using engine::CellPos;
using engine::DrawingAnchor;

DrawingAnchor anchor(AnchorKind kind, CellPos from, CellPos to, std::int64_t to_offset = 3) {
  DrawingAnchor a;
  a.kind = kind;
  a.from = AnchorCorner{from, 5, 7};
  a.to = AnchorCorner{to, to_offset, to_offset};
  return a;
}

class DrawingMoves : public EngineTest {};

TEST_F(DrawingMoves, AnchorsFollowRowAndColumnEdits) {
  struct Case {
    const char* what;
    std::function<void(engine::Sheet&)> edit;
    CellPos from, to;            // of an object over B3:C6 that moves and sizes with its cells
    std::int64_t to_offset = 3;  // into C6
  };
  const std::vector<Case> cases = {
      {"rows above go in", [](engine::Sheet& s) { s.insert_rows(1, 2); }, {5, 2}, {8, 3}},
      {"rows inside go in: it grows",
       [](engine::Sheet& s) { s.insert_rows(4, 2); },
       {3, 2},
       {8, 3}},
      {"rows go in where it ends, at the line",
       [](engine::Sheet& s) { s.insert_rows(6, 1); },
       {3, 2},
       {6, 3},
       0},
      {"rows go in where it ends, into the row",
       [](engine::Sheet& s) { s.insert_rows(6, 1); },
       {3, 2},
       {7, 3}},
      {"rows above go", [](engine::Sheet& s) { s.delete_rows(1, 2); }, {1, 2}, {4, 3}},
      {"rows inside go: it shrinks", [](engine::Sheet& s) { s.delete_rows(4, 2); }, {3, 2}, {4, 3}},
      {"its top rows go: it starts at the cut",
       [](engine::Sheet& s) { s.delete_rows(2, 3); },
       {2, 2},
       {3, 3}},
      {"all its rows go: nothing high at the cut",
       [](engine::Sheet& s) { s.delete_rows(2, 6); },
       {2, 2},
       {2, 3}},
      {"a set of rows goes",
       [](engine::Sheet& s) {
         s.delete_row_set({1, 4, 9});
       },
       {2, 2},
       {4, 3}},
      {"rows go in at places",
       [](engine::Sheet& s) {
         s.insert_rows_before({{1, 1}, {5, 2}});
       },
       {4, 2},
       {9, 3}},
      {"a column left of it goes",
       [](engine::Sheet& s) { s.delete_columns(1, 1); },
       {3, 1},
       {6, 2}},
      {"columns go in inside it", [](engine::Sheet& s) { s.insert_columns(3, 2); }, {3, 2}, {6, 5}},
      {"cells shift down under part of it: it stays",
       [](engine::Sheet& s) {
         s.insert_cells({1, 3, 1, 3}, engine::ShiftDirection::Down);
       },
       {3, 2},
       {6, 3}},
      {"cells shift down under all of it",
       [](engine::Sheet& s) {
         s.insert_cells({1, 1, 1, 4}, engine::ShiftDirection::Down);
       },
       {4, 2},
       {7, 3}},
  };
  for (const Case& c : cases) {
    auto& s = wb->add_sheet();
    s.drawing.anchors = {anchor(AnchorKind::TwoCell, {3, 2}, {6, 3}, c.to_offset)};
    c.edit(s);
    EXPECT_EQ(s.drawing.anchors[0].from.cell, c.from) << c.what;
    EXPECT_EQ(s.drawing.anchors[0].to.cell, c.to) << c.what;
  }
}

TEST_F(DrawingMoves, OneCellObjectsKeepTheirSizeAbsoluteOnesStay) {
  s1->drawing.anchors = {anchor(AnchorKind::OneCell, {3, 2}, {6, 3}),
                         anchor(AnchorKind::Absolute, {3, 2}, {6, 3})};
  s1->insert_rows(4, 2);  // inside: the one-cell object keeps its height
  EXPECT_EQ(s1->drawing.anchors[0].to.cell, (CellPos{6, 3}));
  s1->delete_rows(1, 4);  // its top-left cell goes: it moves to the cut
  EXPECT_EQ(s1->drawing.anchors[0].from.cell, (CellPos{1, 2}));
  EXPECT_EQ(s1->drawing.anchors[0].from.row_offset, 0);
  EXPECT_EQ(s1->drawing.anchors[0].to.cell, (CellPos{4, 3}));
  EXPECT_EQ(s1->drawing.anchors[1].from.cell, (CellPos{3, 2}));
  EXPECT_EQ(s1->drawing.anchors[1].to.cell, (CellPos{6, 3}));
}

TEST_F(DrawingMoves, ChartRangesFollowEditsOfTheirSheetAndOthers) {
  auto names = wb->sheet_names();
  engine::CarriedChart chart;
  for (const char* ref : {"=Sheet1!$B$2:$B$5", "=Sheet2!$A$1:$C$1"})
    chart.refs.push_back(engine::formula::parse_a1(ref, {1, 1}, names));
  s1->drawing.anchors = {anchor(AnchorKind::TwoCell, {1, 1}, {2, 2})};
  s1->drawing.charts = {chart};
  s1->insert_rows(3, 1);
  s2->delete_columns(2, 1);
  wb->rename_sheet(*s2, "乙");
  auto text = [&](std::size_t i) {
    return engine::formula::to_a1(*s1->drawing.charts[0].refs[i], {1, 1}, wb->sheet_names());
  };
  EXPECT_EQ(text(0), "=Sheet1!$B$2:$B$6");
  EXPECT_EQ(text(1), "=乙!$A$1:$B$1");
  wb->delete_sheet(*s2);
  EXPECT_EQ(text(1), "=#REF!");
}

}  // namespace
}  // namespace engine_test
