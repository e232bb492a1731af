// Panes, zoom and gridlines of a sheet's window: read from other programs' files,
// kept through row and column edits, and written back.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::CellPos;
using engine::PaneState;

std::string view_sheet(const std::string& view) {
  return sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "",
                   "<sheetViews>" + view + "</sheetViews>");
}

std::unique_ptr<engine::Workbook> load_views(engine::Application& app,
                                             const std::vector<std::string>& views) {
  PackageSpec spec;
  for (std::size_t i = 0; i < views.size(); ++i)
    spec.sheets.push_back({"表" + std::to_string(i + 1), view_sheet(views[i]), "", {}});
  return fileio::read_xlsx_data(app, make_package(spec), "views.xlsx");
}

TEST(SheetView, FrozenAndSplitPanesZoomAndGridlinesSurviveEditsAndSave) {
  engine::Application app;
  auto wb = load_views(
      app,
      {"<sheetView showGridLines=\"0\" zoomScale=\"125\" tabSelected=\"1\" workbookViewId=\"0\">"
       "<pane ySplit=\"2\" topLeftCell=\"A5\" activePane=\"bottomLeft\" state=\"frozen\"/>"
       "<selection pane=\"bottomLeft\" activeCell=\"C6\" sqref=\"C6:D7\"/></sheetView>",
       "<sheetView workbookViewId=\"0\"><pane xSplit=\"2400\" ySplit=\"1800\" "
       "topLeftCell=\"C4\" activePane=\"bottomRight\"/><selection pane=\"bottomRight\" "
       "activeCell=\"D5\" sqref=\"D5\"/></sheetView>",
       // A second view of the same sheet (another window) does not replace the first.
       "<sheetView workbookViewId=\"0\"><pane xSplit=\"1\" topLeftCell=\"B1\" "
       "activePane=\"topRight\" state=\"frozen\"/></sheetView><sheetView zoomScale=\"50\" "
       "workbookViewId=\"1\"/>"});
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& frozen = wb->sheet(0);
  EXPECT_EQ(frozen.view.pane, PaneState::Frozen);
  EXPECT_EQ(frozen.view.y_split, 2);
  EXPECT_EQ(frozen.view.x_split, 0);
  EXPECT_EQ(frozen.view.top_left, (CellPos{5, 1}));
  EXPECT_EQ(frozen.view.zoom, 125);
  EXPECT_FALSE(frozen.view.show_gridlines);
  EXPECT_EQ(frozen.active_cell, (CellPos{6, 3}));
  engine::Sheet& split = wb->sheet(1);
  EXPECT_EQ(split.view.pane, PaneState::Split);
  EXPECT_EQ(split.view.x_split, 2400);
  EXPECT_EQ(split.view.y_split, 1800);
  EXPECT_TRUE(split.view.show_gridlines);
  EXPECT_EQ(wb->sheet(2).view.zoom, 100);
  EXPECT_EQ(wb->sheet(2).view.x_split, 1);

  // A row inserted above the frozen heading joins it; the scrolled part moves down.
  frozen.insert_rows(1, 1);
  EXPECT_EQ(frozen.view.y_split, 3);
  EXPECT_EQ(frozen.view.top_left, (CellPos{6, 1}));
  split.insert_rows(2, 3);
  split.delete_columns(1, 1);
  EXPECT_EQ(split.view.top_left, (CellPos{7, 2}));
  EXPECT_EQ(split.view.x_split, 2400);  // a split stays where the window is divided

  TempDir dir;
  const std::string path = dir.path("views.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back->sheet(i).view, wb->sheet(i).view) << i;
    EXPECT_EQ(back->sheet(i).selection, wb->sheet(i).selection) << i;
    EXPECT_EQ(back->sheet(i).active_cell, wb->sheet(i).active_cell) << i;
  }
  std::string xml = fileio::ZipReader::open_file(path)->read("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<pane ySplit=\"3\" topLeftCell=\"A6\" activePane=\"bottomLeft\" "
                     "state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"C7\" "
                     "sqref=\"C7:D8\"/></sheetView>"),  // the selection moved with its cells
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("showGridLines=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("zoomScale=\"125\""), std::string::npos);
}

TEST(SheetView, FrozenPaneFollowsTheLinesItHolds) {
  struct Case {
    const char* what;
    bool rows, insert;
    std::int32_t at, count;
    double x, y;  // frozen columns and rows after the edit
    CellPos top_left;
    const char* active_pane;
  };
  // Frozen: 2 columns and 3 rows, scrolled to E8.
  const Case cases[] = {
      {"rows inserted below the heading", true, true, 4, 2, 2, 3, {10, 5}, "bottomRight"},
      {"rows inserted inside the heading", true, true, 2, 2, 2, 5, {10, 5}, "bottomRight"},
      {"a heading row deleted", true, false, 3, 1, 2, 2, {7, 5}, "bottomRight"},
      {"rows deleted across the split", true, false, 2, 4, 2, 1, {4, 5}, "bottomRight"},
      {"the scrolled-to row deleted", true, false, 8, 1, 2, 3, {8, 5}, "bottomRight"},
      {"a column inserted at the first", false, true, 1, 1, 3, 3, {8, 6}, "bottomRight"},
      {"every frozen column deleted", false, false, 1, 2, 0, 3, {8, 3}, "bottomLeft"},
  };
  for (const Case& c : cases) {
    engine::Application app;
    engine::Sheet& s = app.add_workbook().sheet(0);
    s.view.pane = PaneState::Frozen;
    s.view.x_split = 2;
    s.view.y_split = 3;
    s.view.top_left = {8, 5};
    if (c.rows)
      c.insert ? s.insert_rows(c.at, c.count) : s.delete_rows(c.at, c.count);
    else
      c.insert ? s.insert_columns(c.at, c.count) : s.delete_columns(c.at, c.count);
    EXPECT_EQ(s.view.x_split, c.x) << c.what;
    EXPECT_EQ(s.view.y_split, c.y) << c.what;
    EXPECT_EQ(s.view.top_left, c.top_left) << c.what;
    EXPECT_EQ(s.view.pane, PaneState::Frozen) << c.what;
    EXPECT_EQ(s.view.active_pane, c.active_pane) << c.what;
  }
  // Deleting every frozen line leaves no pane; a set of rows moves it as single edits do.
  engine::Application app;
  engine::Sheet& s = app.add_workbook().sheet(0);
  s.view = {PaneState::Frozen, 0, 2, {3, 1}, "bottomLeft", 100, true};
  s.insert_rows_before({{1, 1}, {5, 2}});
  EXPECT_EQ(s.view.y_split, 3);
  EXPECT_EQ(s.view.top_left, (CellPos{4, 1}));
  s.delete_row_set({1, 2, 3});
  EXPECT_EQ(s.view.pane, PaneState::None);
}

// Tab colours as spreadsheet programs write them: a colour of its own, or one of the
// theme's with a tint; printing scaled to fit pages.
TEST(SheetView, TabColoursAndFittingToPagesSurviveASaveAndACopy) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"一班", sheet_xml("", "", "<sheetPr><tabColor rgb=\"FFFF0000\"/></sheetPr>"), "", {}});
  spec.sheets.push_back(
      {"二班",
       sheet_xml("", "<pageSetup paperSize=\"9\" fitToWidth=\"1\" fitToHeight=\"0\"/>",
                 "<sheetPr><tabColor theme=\"5\" tint=\"0.5\"/>"
                 "<pageSetUpPr fitToPage=\"1\"/></sheetPr>"),
       "",
       {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "tabs.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  EXPECT_TRUE(wb->sheet(1).page_setup.fit_to_pages);
  EXPECT_FALSE(wb->sheet(0).page_setup.fit_to_pages);
  EXPECT_EQ(wb->sheet(0).tab_color, engine::Color::from_rgb(0xFF0000));
  const engine::Color tinted = wb->sheet(1).tab_color;
  EXPECT_FALSE(tinted.automatic);
  wb->copy_sheet(wb->sheet(1), nullptr);

  TempDir dir;
  const std::string path = dir.path("tabs.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).tab_color, engine::Color::from_rgb(0xFF0000));
  EXPECT_EQ(back->sheet(1).tab_color, tinted);
  EXPECT_EQ(back->sheet(2).tab_color, tinted);
  for (std::size_t i : {1u, 2u}) {  // one page wide, as many down as it takes
    const engine::PageSetup& ps = back->sheet(i).page_setup;
    EXPECT_TRUE(ps.fit_to_pages);
    EXPECT_EQ(std::make_pair(ps.fit_width, ps.fit_height), std::make_pair(1, 0));
  }
  EXPECT_FALSE(back->sheet(0).page_setup.fit_to_pages);
}

}  // namespace
