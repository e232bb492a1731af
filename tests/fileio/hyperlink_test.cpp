// Hyperlinks of other programs' files: read with their external targets, moved with
// the cells by row and column edits, and written back with their relationships.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Hyperlink;
using engine::Rect;

TEST(Hyperlinks, ReadMovedByEditsAndWrittenBack) {
  PackageSpec spec;
  const std::string links =
      "<hyperlinks><hyperlink ref=\"B2\" r:id=\"rId1\" tooltip=\"打开学校网站\" "
      "display=\"学校\"/><hyperlink ref=\"C4:D5\" location=\"'乙 表'!A1\"/>"
      "<hyperlink ref=\"E9\" r:id=\"rId2\" location=\"Sheet1!A1\"/>"
      "<hyperlink ref=\"F1\" r:id=\"rId9\"/></hyperlinks>";
  spec.sheets.push_back(
      {"甲", sheet_xml("<row r=\"2\"><c r=\"B2\"><v>7</v></c></row>", links), "", {}});
  spec.sheets.push_back({"乙 表", sheet_xml(""), "", {}});
  const std::string type =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
  spec.extra_parts = {
      {"xl/worksheets/_rels/sheet1.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           type +
           "\" Target=\"https://www.example.edu.cn/?a=1&amp;b=2\" TargetMode=\"External\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           type + "\" Target=\"file:///成绩.xlsx\" TargetMode=\"External\"/></Relationships>"}};
  TempDir dir;
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  const std::vector<Hyperlink> read = {
      {Rect::cell(2, 2), "https://www.example.edu.cn/?a=1&b=2", "", "打开学校网站", "学校"},
      {Rect{4, 3, 5, 4}, "", "'乙 表'!A1", "", ""},
      {Rect::cell(9, 5), "file:///成绩.xlsx", "Sheet1!A1", "", ""}};  // F1's target is missing
  EXPECT_EQ(s.hyperlinks, read);
  EXPECT_EQ(s.value(2, 2).number(), 7);  // the link leaves the cell's value alone

  s.insert_rows(3, 2);     // C4:D5 -> C6:D7, E9 -> E11
  s.delete_columns(1, 1);  // everything one column left
  s.delete_rows(11, 1);    // the E link's cell goes, and the link with it
  const std::vector<Hyperlink> moved = {
      {Rect::cell(2, 1), "https://www.example.edu.cn/?a=1&b=2", "", "打开学校网站", "学校"},
      {Rect{6, 2, 7, 3}, "", "'乙 表'!A1", "", ""}};
  EXPECT_EQ(s.hyperlinks, moved);

  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto back = fileio::read_xlsx(app, out);
  EXPECT_EQ(back->sheet(0).hyperlinks, moved);
  EXPECT_EQ(back->sheet(0).value(2, 1).number(), 7);
  EXPECT_TRUE(back->sheet(1).hyperlinks.empty());
  auto zip = fileio::ZipReader::open_file(out);
  const std::string rels = zip->read("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(rels.find("Target=\"https://www.example.edu.cn/?a=1&amp;b=2\" "
                      "TargetMode=\"External\""),
            std::string::npos)
      << rels;
}

TEST(Hyperlinks, TravelWithTheirRowInASort) {
  engine::Application app;
  engine::Sheet& s = app.add_workbook().sheet(0);
  for (int row = 1; row <= 4; ++row) {
    s.set_value(row, 1, engine::Value(10.0 - row));
    s.set_value(row, 3, engine::Value("x"));
  }
  s.hyperlinks = {{Rect::cell(1, 2), "https://a.example/", "", "", ""},
                  {Rect::cell(3, 1), "https://c.example/", "", "", ""},
                  {Rect{1, 3, 2, 3}, "https://two-rows.example/", "", "", ""},  // stays
                  {Rect::cell(9, 1), "https://outside.example/", "", "", ""}};
  s.sort({1, 1, 4, 3}, {{{1, engine::SortOrder::Ascending}}});
  EXPECT_EQ(s.value(1, 1).number(), 6);
  EXPECT_EQ(s.hyperlinks[0].ref, Rect::cell(4, 2));
  EXPECT_EQ(s.hyperlinks[1].ref, Rect::cell(2, 1));
  EXPECT_EQ(s.hyperlinks[2].ref, (Rect{1, 3, 2, 3}));
  EXPECT_EQ(s.hyperlinks[3].ref, Rect::cell(9, 1));
}

}  // namespace

namespace {

TEST(Hyperlinks, PlacesInTheWorkbookFollowTheirSheetAndCells) {
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& from = wb.sheet(0);
  engine::Sheet& to = wb.add_sheet(nullptr, "Sheet 2");
  from.hyperlinks = {{Rect::cell(1, 1), "", "'Sheet 2'!B5", "", ""},
                     {Rect::cell(2, 1), "", "B5", "", ""},    // a place on its own sheet
                     {Rect::cell(3, 1), "", "分数", "", ""},  // a defined name
                     {Rect::cell(4, 1), "https://a.example/", "Sheet2!B5", "", ""}};  // elsewhere
  to.insert_rows(1, 2);
  from.insert_columns(1, 1);
  wb.rename_sheet(to, "成绩 表");
  std::vector<std::string> places;
  for (const Hyperlink& h : from.hyperlinks) places.push_back(h.location);
  EXPECT_EQ(places, (std::vector<std::string>{"'成绩 表'!B7", "C5", "分数", "Sheet2!B5"}));

  to.delete_rows(7, 1);  // the cell it leads to goes: the link still leads to that row
  EXPECT_EQ(from.hyperlinks[0].location, "'成绩 表'!B7");
}

}  // namespace
