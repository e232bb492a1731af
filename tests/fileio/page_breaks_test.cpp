// Manual page breaks of rows and columns: read, moved by row and column edits,
// written back.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

TEST(PageBreaks, RowAndColumnBreaksFollowTheirLinesThroughEditsAndSaves) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                 "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"10\" max=\"16383\" "
                 "man=\"1\"/><brk id=\"20\" max=\"16383\" man=\"1\"/><brk id=\"30\"/></rowBreaks>"
                 "<colBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"3\" max=\"1048575\" "
                 "man=\"1\"/><brk id=\"6\" max=\"1048575\" man=\"1\"/></colBreaks>"),
       "",
       {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "breaks.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  // Automatic breaks (no man="1") are the printer's, not the user's.
  EXPECT_EQ(s.page_setup.row_breaks, (std::vector<std::int32_t>{11, 21}));
  EXPECT_EQ(s.page_setup.col_breaks, (std::vector<std::int32_t>{4, 7}));

  s.insert_rows(5, 2);     // 13, 23
  s.delete_row_set({23});  // the row that began a page goes, and its break with it
  s.insert_columns(1, 1);  // 5, 8
  s.delete_columns(2, 1);  // 4, 7
  s.insert_cells({1, 1, 3, 1}, engine::ShiftDirection::Right);  // a band: no whole column moves
  EXPECT_EQ(s.page_setup.row_breaks, (std::vector<std::int32_t>{13}));
  EXPECT_EQ(s.page_setup.col_breaks, (std::vector<std::int32_t>{4, 7}));

  TempDir dir;
  const std::string path = dir.path("breaks.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).page_setup.row_breaks, (std::vector<std::int32_t>{13}));
  EXPECT_EQ(back->sheet(0).page_setup.col_breaks, (std::vector<std::int32_t>{4, 7}));
}

TEST(Selection, MovesWithTheCellsOfAnEdit) {
  engine::Application app;
  engine::Sheet& s = app.add_workbook().sheet(0);
  struct Case {
    const char* what;
    std::function<void()> edit;
    engine::Rect selection;
    engine::CellPos active;
  };
  const std::vector<Case> cases = {
      {"rows inserted above", [&] { s.insert_rows(2, 3); }, {8, 3, 10, 4}, {9, 4}},
      {"columns deleted left", [&] { s.delete_columns(1, 2); }, {5, 1, 7, 2}, {6, 2}},
      {"part of it deleted", [&] { s.delete_rows(5, 2); }, {5, 3, 5, 4}, {5, 3}},
      {"all of it deleted",
       [&] {
         s.delete_row_set({5, 6, 7});
       },
       {5, 3, 5, 4},
       {5, 3}},
      {"cells inserted beside",
       [&] {
         s.insert_cells({1, 1, 3, 5}, engine::ShiftDirection::Right);
       },
       {5, 3, 7, 4},
       {6, 4}},
      {"rows inserted below",
       [&] {
         s.insert_rows_before({{20, 2}});
       },
       {5, 3, 7, 4},
       {6, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.selection = {5, 3, 7, 4};
    s.active_cell = {6, 4};
    c.edit();
    EXPECT_EQ(s.selection, c.selection);
    EXPECT_EQ(s.active_cell, c.active);
  }
}

}  // namespace
