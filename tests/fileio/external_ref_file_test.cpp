// Formulas naming other workbooks, in a file with its external link: computed from the
// values the link cached, kept through row inserts, sorts and fills without the save
// asking, and written back in the file's form.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

// The shape a spreadsheet program writes for a link to 上次.xlsx: the link part caches
// the cells formulas read of it, sheet by sheet (sheetId counts the sheetNames from 0).
PackageSpec linked_spec() {
  PackageSpec spec;
  spec.sheets.push_back(
      {"甲",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><f>[1]成绩!B2*2</f><v>160</v></c>"
                 "<c r=\"B1\"><f>SUM('[1]高一(1)班'!$A$1:$A$3)+C1</f><v>16</v></c>"
                 "<c r=\"C1\"><v>1</v></c><c r=\"D1\"><f>[1]成绩!Z9</f><v>0</v></c>"
                 "<c r=\"E1\"><f>[1]!总分+SUM('[1]高一(1)班'!总分)</f><v>95</v></c>"
                 "<c r=\"F1\"><f>[1]!外部</f><v>0</v></c><c r=\"G1\"><f>[1]!未定义</f><v>0</v></c>"
                 "</row>"
                 "<row r=\"2\"><c r=\"A2\"><v>9</v></c><c r=\"C2\"><v>0</v></c></row>"),
       "",
       {}});
  spec.extra_workbook_rels = {{"externalLink", "externalLinks/externalLink1.xml"}};
  spec.workbook_extra =
      "<externalReferences><externalReference r:id=\"rId2\"/></externalReferences>";
  spec.extra_parts = {
      {"xl/externalLinks/externalLink1.xml",
       "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"成绩\"/>"
       "<sheetName val=\"高一(1)班\"/></sheetNames><definedNames>"
       "<definedName name=\"总分\" refersTo=\"=成绩!$B$2\"/>"
       "<definedName name=\"总分\" refersTo=\"='高一(1)班'!$A$1:$A$3\" sheetId=\"1\"/>"
       "<definedName name=\"外部\" refersTo=\"=[2]X!$A$1\"/></definedNames><sheetDataSet>"
       "<sheetData sheetId=\"0\"><row r=\"2\"><cell r=\"B2\"><v>80</v></cell></row>"
       "<row r=\"3\"><cell r=\"B3\" t=\"str\"><v>缺考</v></cell></row></sheetData>"
       "<sheetData sheetId=\"1\"><row r=\"1\"><cell r=\"A1\"><v>7</v></cell></row>"
       "<row r=\"3\"><cell r=\"A3\"><v>8</v></cell></row></sheetData>"
       "</sheetDataSet></externalBook></externalLink>"},
      {"xl/externalLinks/_rels/externalLink1.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
       "2006/relationships/externalLinkPath\" Target=\"file:///D:/成绩/上次.xlsx\" "
       "TargetMode=\"External\"/></Relationships>"}};
  return spec;
}

TEST(ExternalRefFile, ComputedFromTheLinksCachedValues) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(linked_spec()), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.value(1, 1), Value(160));
  EXPECT_EQ(s.value(1, 2), Value(16));                             // 7 + blank + 8 + C1
  EXPECT_EQ(s.value(1, 4), Value::error(engine::ErrorCode::Ref));  // nothing cached there
  // Its names: the book's, and the sheet's own one of the same name.
  EXPECT_EQ(s.value(1, 5), Value(95));
  EXPECT_EQ(s.formula_a1(1, 5), "=[1]!总分+SUM('[1]高一(1)班'!总分)");
  // A name naming a third workbook, and one the link does not cache.
  EXPECT_EQ(s.value(1, 6), Value::error(engine::ErrorCode::Ref));
  EXPECT_EQ(s.value(1, 7), Value::error(engine::ErrorCode::Ref));
  s.set_value(1, 3, Value(5));
  EXPECT_EQ(s.value(1, 2), Value(20));
  // Filled down, the other workbook's relative rows follow: B3 there holds text.
  s.fill_down({1, 1, 2, 1});
  EXPECT_EQ(s.formula_a1(2, 1), "=[1]成绩!B3*2");
  EXPECT_EQ(s.value(2, 1), Value::error(engine::ErrorCode::Value));
}

TEST(ExternalRefFile, RowInsertAndSortKeepTheOtherWorkbooksCellsAndTheSaveAsksNothing) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(linked_spec()), "in.xlsx");
  engine::Sheet& s = wb->sheet(0);
  s.insert_rows(1, 2);
  // Sorting rows 3:4 by column C ascending swaps them (C3 = 1, C4 = 0).
  s.sort({3, 1, 4, 4}, engine::SortSpec{{{3, engine::SortOrder::Ascending}}});
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  EXPECT_EQ(s.formula_a1(4, 1), "=[1]成绩!B2*2");
  EXPECT_EQ(s.formula_a1(4, 2), "=SUM('[1]高一(1)班'!$A$1:$A$3)+C4");
  EXPECT_EQ(s.value(4, 2), Value(16));

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  const std::string sheet = entry_data(unzip(out), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<f>[1]成绩!B2*2</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<f>SUM('[1]高一(1)班'!$A$1:$A$3)+C4</f>"), std::string::npos) << sheet;
  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).value(4, 1), Value(160));
  EXPECT_EQ(back->sheet(0).value(4, 2), Value(16));
}

}  // namespace
