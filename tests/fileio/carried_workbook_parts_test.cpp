// External links, data connections and custom XML: kept as the file's parts.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

const std::string kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

TEST(CarriedWorkbookParts, ExternalLinksConnectionsAndCustomXmlSurviveASave) {
  PackageSpec spec;
  spec.sheets.push_back({"甲", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>"), "", {}});
  spec.extra_workbook_rels = {{"externalLink", "externalLinks/externalLink1.xml"},
                              {"connections", "connections.xml"},
                              {"customXml", "../customXml/item1.xml"}};
  // The package builder numbers the workbook's relationships after the sheet's rId1.
  spec.workbook_extra =
      "<externalReferences><externalReference r:id=\"rId2\"/></externalReferences>";
  const std::string link =
      "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"上次\"/></sheetNames>"
      "</externalBook></externalLink>";
  const std::string connections =
      "<connections xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<connection id=\"1\" name=\"成绩库\" type=\"1\" refreshedVersion=\"6\"><dbPr "
      "connection=\"DSN=成绩\" command=\"SELECT 1\"/></connection></connections>";
  spec.extra_parts = {
      {"xl/externalLinks/externalLink1.xml", link},
      {"xl/externalLinks/_rels/externalLink1.xml.rels",
       kRels + "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
               "2006/relationships/externalLinkPath\" Target=\"file:///D:/成绩/上次.xlsx\" "
               "TargetMode=\"External\"/></Relationships>"},
      {"xl/connections.xml", connections},
      {"customXml/item1.xml", "<b:Sources xmlns:b=\"urn:example\"/>"},
      {"customXml/_rels/item1.xml.rels",
       kRels + "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
               "2006/relationships/customXmlProps\" Target=\"itemProps1.xml\"/></Relationships>"},
      {"customXml/itemProps1.xml",
       "<ds:datastoreItem ds:itemID=\"{6A3C}\" xmlns:ds=\"http://schemas.openxmlformats.org/"
       "officeDocument/2006/customXml\"/>"}};
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  for (const auto& [name, data] : spec.extra_parts) EXPECT_EQ(entry_data(entries, name), data);
  const std::string book = entry_data(entries, "xl/workbook.xml");
  const std::string rels = entry_data(entries, "xl/_rels/workbook.xml.rels");
  EXPECT_NE(book.find("</sheets><externalReferences><externalReference r:id=\"rIdKeptrId2\"/>"),
            std::string::npos);
  EXPECT_NE(rels.find("Id=\"rIdKeptrId2\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/externalLink\" "
                      "Target=\"/xl/externalLinks/externalLink1.xml\""),
            std::string::npos);
  EXPECT_NE(rels.find("Target=\"/customXml/item1.xml\""), std::string::npos);
  EXPECT_NE(entry_data(entries, "[Content_Types].xml").find("/xl/connections.xml"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->carried_parts.parts.size(), wb->carried_parts.parts.size());
}

}  // namespace

namespace {

const std::string kMainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// 数据 holds 班级/分数 in A1:B4 and a pivot table of them at D3:E6.
std::string pivot_package() {
  PackageSpec spec;
  spec.shared_strings =
      "<sst " + kMainNs +
      "><si><t>班级</t></si><si><t>分数</t></si><si><t>一班</t></si><si><t>二班</t>"
      "</si></sst>";
  std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>";
  const int scores[] = {90, 80, 60};
  for (int r = 2; r <= 4; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>" +
            std::to_string(r == 3 ? 3 : 2) + "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" +
            std::to_string(scores[r - 2]) + "</v></c></row>";
  spec.sheets.push_back(
      {"数据", sheet_xml(rows), "", {{"pivotTable", "../pivotTables/pivotTable1.xml"}}});
  spec.extra_workbook_rels = {{"pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}};
  spec.workbook_extra = "<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rId3\"/></pivotCaches>";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  spec.extra_parts = {
      {"xl/pivotCache/pivotCacheDefinition1.xml",
       "<pivotCacheDefinition " + kMainNs + " xmlns:r=\"" + rel +
           "\" r:id=\"rId1\" recordCount=\"3\"><cacheSource type=\"worksheet\"><worksheetSource "
           "ref=\"A1:B4\" sheet=\"数据\"/></cacheSource><cacheFields count=\"2\"><cacheField "
           "name=\"班级\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"一班\"/><s v=\"二班\"/>"
           "</sharedItems></cacheField><cacheField name=\"分数\" numFmtId=\"0\"><sharedItems "
           "containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" "
           "containsInteger=\"1\" minValue=\"60\" maxValue=\"90\"/></cacheField></cacheFields>"
           "</pivotCacheDefinition>"},
      {"xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
       kRels + "<Relationship Id=\"rId1\" Type=\"" + rel +
           "/pivotCacheRecords\" Target=\"pivotCacheRecords1.xml\"/></Relationships>"},
      {"xl/pivotCache/pivotCacheRecords1.xml",
       "<pivotCacheRecords " + kMainNs +
           " count=\"3\"><r><x v=\"0\"/><n v=\"90\"/></r><r><x v=\"1\"/><n v=\"80\"/></r><r><x "
           "v=\"0\"/><n v=\"60\"/></r></pivotCacheRecords>"},
      {"xl/pivotTables/pivotTable1.xml",
       "<pivotTableDefinition " + kMainNs +
           " name=\"数据透视表1\" cacheId=\"5\" dataCaption=\"值\" updatedVersion=\"6\" "
           "minRefreshableVersion=\"3\" createdVersion=\"6\" outline=\"1\" outlineData=\"1\">"
           "<location ref=\"D3:E6\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/>"
           "<pivotFields count=\"2\"><pivotField axis=\"axisRow\" showAll=\"0\"><items "
           "count=\"3\"><item x=\"0\"/><item x=\"1\"/><item t=\"default\"/></items></pivotField>"
           "<pivotField dataField=\"1\" showAll=\"0\"/></pivotFields><rowFields count=\"1\"><field "
           "x=\"0\"/></rowFields><rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i "
           "t=\"grand\"><x/></i></rowItems><colItems count=\"1\"><i/></colItems><dataFields "
           "count=\"1\"><dataField name=\"求和项:分数\" fld=\"1\" baseField=\"0\" baseItem=\"0\"/>"
           "</dataFields></pivotTableDefinition>"},
      {"xl/pivotTables/_rels/pivotTable1.xml.rels",
       kRels + "<Relationship Id=\"rId1\" Type=\"" + rel +
           "/pivotCacheDefinition\" Target=\"../pivotCache/pivotCacheDefinition1.xml\"/>"
           "</Relationships>"}};
  return make_package(spec);
}

TEST(CarriedPivotTables, FollowTheirCellsAndRefreshOnOpen) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, pivot_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  ASSERT_EQ(wb->sheet(0).pivot_tables.size(), 1u);
  wb->sheet(0).insert_rows(1, 1);
  wb->sheet(0).insert_rows(5, 2);  // inside both the source and the table
  wb->rename_sheet(wb->sheet(0), "分数 & 班级");
  engine::Sheet& copy = wb->copy_sheet(wb->sheet(0), nullptr);  // its table shares the cache

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string cache = entry_data(entries, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_NE(cache.find("<worksheetSource ref=\"A2:B7\" sheet=\"分数 &amp; 班级\"/>"),
            std::string::npos);
  EXPECT_NE(cache.find("refreshOnLoad=\"1\""), std::string::npos);
  EXPECT_NE(
      entry_data(entries, "xl/pivotTables/kept1_pivotTable1.xml").find("<location ref=\"D4:E9\""),
      std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/pivotTables/kept2_pivotTable1.xml"), "");
  EXPECT_NE(entry_data(entries, "xl/pivotCache/pivotCacheRecords1.xml"), "");
  const std::string book = entry_data(entries, "xl/workbook.xml");
  EXPECT_NE(book.find("<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rIdKeptCache1\"/>"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(1).pivot_tables.size(), 1u);
  ASSERT_EQ(back->pivot_caches.size(), 1u);
  EXPECT_EQ(back->pivot_caches[0].source, (engine::Rect{2, 1, 7, 2}));

  // Copied into a new workbook, the table brings its cache, which keeps its data.
  engine::Workbook& report = app.add_workbook();
  report.copy_sheet(wb->sheet(0), &report.sheet(0));
  const std::string report_file = dir.path("report.xlsx");
  fileio::save_workbook(report, report_file);
  auto report_entries = unzip(report_file);
  const std::string copied = entry_data(report_entries, "xl/pivotCache/pivotCacheDefinition1.xml");
  EXPECT_NE(copied.find("sheet=\"数据\""), std::string::npos);
  EXPECT_EQ(copied.find("refreshOnLoad"), std::string::npos);
  EXPECT_NE(entry_data(report_entries, "xl/pivotTables/kept1_pivotTable1.xml"), "");

  // Deleting the table's cells deletes the table; its cache goes with the last table.
  copy.delete_rows(1, 20);
  wb->sheet(0).delete_columns(4, 2);
  fileio::save_workbook(*wb, out);
  entries = unzip(out);
  EXPECT_EQ(entry_data(entries, "xl/pivotCache/pivotCacheDefinition1.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/workbook.xml").find("pivotCaches"), std::string::npos);
}

}  // namespace
