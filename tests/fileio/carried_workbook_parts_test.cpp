// External links, data connections and custom XML: kept as the file's parts.

#include <cstring>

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
PackageSpec pivot_spec() {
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
  return spec;
}

std::string pivot_package() {
  return make_package(pivot_spec());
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
  report.copy_sheet(wb->sheet(0), nullptr);  // a second copy: its slicers' names are taken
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

// Slicers as a spreadsheet program writes them: one on the pivot table, one on the table
// 成绩表 (G1:H4) beside it, each with its frame in the sheet's drawing (a choice and a
// fallback shape), its entry in the sheet's extension list, its cache listed in the
// workbook's extension list and named by a defined name. 数据 is sheet number 9.
std::string slicer_package(const std::string& styles = "") {
  PackageSpec spec = pivot_spec();
  if (!styles.empty()) {
    spec.extra_parts.emplace_back("xl/styles.xml", styles);
    spec.extra_workbook_rels.emplace_back("styles", "styles.xml");
  }
  std::string& sheet = spec.sheets[0].xml;
  const char* table_cells[] = {"<c r=\"G1\" t=\"s\"><v>0</v></c><c r=\"H1\" t=\"s\"><v>1</v></c>",
                               "<c r=\"G2\" t=\"s\"><v>2</v></c><c r=\"H2\"><v>90</v></c>",
                               "<c r=\"G3\" t=\"s\"><v>3</v></c><c r=\"H3\"><v>80</v></c>",
                               "<c r=\"G4\" t=\"s\"><v>2</v></c><c r=\"H4\"><v>60</v></c>"};
  std::size_t at = 0;
  for (const char* cells : table_cells) {
    at = sheet.find("</row>", at);
    sheet.insert(at, cells);
    at += 6;
  }
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
  sheet.replace(
      sheet.find("</worksheet>"), 12,
      "<drawing r:id=\"rId4\"/><tableParts count=\"1\"><tablePart r:id=\"rId5\"/>"
      "</tableParts><extLst><ext uri=\"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}\" "
      "xmlns:x14=\"" +
          x14 +
          "\"><x14:slicerList><x14:slicer r:id=\"rId2\"/>"
          "</x14:slicerList></ext><ext uri=\"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}\" "
          "xmlns:x15=\"" +
          x15 + "\"><x14:slicerList xmlns:x14=\"" + x14 +
          "\"><x14:slicer r:id=\"rId3\"/></x14:slicerList></ext><ext uri=\"{7E03D99C-DC04-49d9-"
          "9315-930204A7B6E9}\" xmlns:x15=\"" +
          x15 +
          "\"><x15:timelineRefs><x15:timelineRef "
          "r:id=\"rId6\"/></x15:timelineRefs></ext></extLst></worksheet>");
  spec.sheets[0].rels.insert(spec.sheets[0].rels.end(),
                             {{"slicer", "../slicers/slicer1.xml"},
                              {"slicer", "../slicers/slicer2.xml"},
                              {"drawing", "../drawings/drawing1.xml"},
                              {"table", "../tables/table1.xml"},
                              {"timeline", "../timelines/timeline1.xml"}});
  spec.extra_workbook_rels.insert(spec.extra_workbook_rels.end(),
                                  {{"slicerCache", "slicerCaches/slicerCache1.xml"},
                                   {"slicerCache", "slicerCaches/slicerCache2.xml"},
                                   {"timelineCache", "timelineCaches/timelineCache1.xml"}});
  spec.workbook_extra =
      "<definedNames><definedName name=\"Slicer_班级\">#N/A</definedName>"
      "<definedName name=\"Slicer_班级1\">#N/A</definedName><definedName "
      "name=\"NativeTimeline_日期\">#N/A</definedName></definedNames>" +
      spec.workbook_extra +
      "<extLst><ext uri=\"{BBE1A952-AA13-448e-AADC-164F8A28A991}\" xmlns:x14=\"" + x14 +
      "\"><x14:slicerCaches><x14:slicerCache r:id=\"rId4\"/>"
      "</x14:slicerCaches></ext><ext uri=\"{46BE6895-7355-4a93-B00E-"
      "2C351335B9C9}\" xmlns:x15=\"" +
      x15 + "\"><x15:slicerCaches xmlns:x14=\"" + x14 +
      "\"><x14:slicerCache r:id=\"rId5\"/></x15:slicerCaches></ext><ext uri=\"{D0CA8CA8-9F24-"
      "4464-BF8E-62219DCF47F9}\" xmlns:x15=\"" +
      x15 +
      "\"><x15:timelineCacheRefs>"
      "<x15:timelineCacheRef r:id=\"rId6\"/></x15:timelineCacheRefs></ext></extLst>";
  const std::string slicer_data =
      "http://schemas.microsoft.com/office/drawing/2010/slicer\"><sle:slicer xmlns:sle=\"http://"
      "schemas.microsoft.com/office/drawing/2010/slicer\"";
  const std::string timeline_data =
      "http://schemas.microsoft.com/office/drawing/2012/timeslicer\"><tsle:timeslicer "
      "xmlns:tsle=\"http://schemas.microsoft.com/office/drawing/2012/timeslicer\"";
  auto frame = [](const std::string& name, const std::string& requires_ns,
                  const std::string& data) {
    const std::string corners =
        "<xdr:from><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0"
        "</xdr:rowOff></xdr:from><xdr:to><xdr:col>12</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8"
        "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>";
    return "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
           "2006\"><mc:Choice " +
           requires_ns + "><xdr:twoCellAnchor editAs=\"oneCell\">" + corners +
           "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"" +
           data + " name=\"" + name +
           "\"/></a:graphicData>"
           "</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></mc:Choice>"
           "<mc:Fallback><xdr:twoCellAnchor editAs=\"oneCell\">" +
           corners +
           "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"0\" "
           "name=\"\"/><xdr:cNvSpPr>"
           "<a:spLocks noTextEdit=\"1\"/></xdr:cNvSpPr></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off "
           "x=\"0\" "
           "y=\"0\"/><a:ext cx=\"1828800\" cy=\"2524125\"/></a:xfrm><a:prstGeom prst=\"rect\">"
           "<a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>"
           "此形状代表切片器。</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>"
           "</xdr:twoCellAnchor></mc:Fallback></mc:AlternateContent>";
  };
  const std::string slicers_root =
      "<slicers xmlns=\"" + x14 +
      "\" xmlns:mc=\"http://schemas.openxmlformats.org/"
      "markup-compatibility/2006\" mc:Ignorable=\"x\" xmlns:x=\"http://schemas.openxmlformats.org/"
      "spreadsheetml/2006/main\">";
  spec.extra_parts.insert(
      spec.extra_parts.end(),
      {{"xl/slicers/slicer1.xml", slicers_root +
                                      "<slicer name=\"班级\" cache=\"Slicer_班级\" "
                                      "caption=\"班级\" rowHeight=\"241300\"/></slicers>"},
       {"xl/slicers/slicer2.xml", slicers_root +
                                      "<slicer name=\"班级 1\" cache=\"Slicer_班级1\" "
                                      "caption=\"班级\" rowHeight=\"241300\"/></slicers>"},
       {"xl/slicerCaches/slicerCache1.xml",
        "<slicerCacheDefinition xmlns=\"" + x14 +
            "\" name=\"Slicer_班级\" sourceName=\"班级\">"
            "<pivotTables><pivotTable tabId=\"9\" "
            "name=\"数据透视表1\"/></pivotTables><data><tabular "
            "pivotCacheId=\"1\"><items count=\"2\"><i x=\"0\" s=\"1\"/><i x=\"1\" s=\"1\"/></items>"
            "</tabular></data></slicerCacheDefinition>"},
       {"xl/slicerCaches/slicerCache2.xml",
        "<slicerCacheDefinition xmlns=\"" + x14 +
            "\" xmlns:x=\"http://schemas.openxmlformats.org/"
            "spreadsheetml/2006/main\" name=\"Slicer_班级1\" sourceName=\"班级\"><extLst><x:ext "
            "uri=\"{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}\" xmlns:x15=\"" +
            x15 +
            "\"><x15:"
            "tableSlicerCache tableId=\"1\" "
            "column=\"1\"/></x:ext></extLst></slicerCacheDefinition>"},
       {"xl/drawings/drawing1.xml",
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
            frame("班级",
                  "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
                  "Requires=\"a14\"",
                  slicer_data) +
            frame("班级 1",
                  "xmlns:sle15=\"http://schemas.microsoft.com/office/drawing/2012/"
                  "slicer\" Requires=\"sle15\"",
                  slicer_data) +
            frame("日期",
                  "xmlns:tsle=\"http://schemas.microsoft.com/office/drawing/2012/"
                  "timeslicer\" Requires=\"tsle\"",
                  timeline_data) +
            "</xdr:wsDr>"},
       {"xl/timelines/timeline1.xml",
        "<timelines xmlns=\"" + x15 +
            "\"><timeline name=\"日期\" cache=\"NativeTimeline_日期\" "
            "caption=\"日期\" level=\"2\" selectionLevel=\"2\"/></timelines>"},
       {"xl/timelineCaches/timelineCache1.xml",
        "<timelineCacheDefinition xmlns=\"" + x15 +
            "\" name=\"NativeTimeline_日期\" "
            "sourceName=\"日期\"><pivotTables><pivotTable tabId=\"9\" name=\"数据透视表1\"/>"
            "</pivotTables><state minimalRefreshVersion=\"6\" lastRefreshVersion=\"6\" "
            "pivotCacheId=\"1\" filterType=\"unknown\"><selection "
            "startDate=\"2026-01-01T00:00:00\" "
            "endDate=\"2026-12-31T00:00:00\"/><bounds startDate=\"2026-01-01T00:00:00\" "
            "endDate=\"2027-01-01T00:00:00\"/></state></timelineCacheDefinition>"},
       {"xl/tables/table1.xml",
        "<table " + kMainNs +
            " id=\"1\" name=\"成绩表\" displayName=\"成绩表\" ref=\"G1:H4\">"
            "<autoFilter ref=\"G1:H4\"/><tableColumns count=\"2\"><tableColumn id=\"1\" "
            "name=\"班级\"/>"
            "<tableColumn id=\"2\" name=\"分数\"/></tableColumns></table>"}});
  // The package builder names every relationship type in the main namespace and
  // numbers sheets from 1.
  const std::pair<std::string, std::string> fixes[] = {
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slicer",
       "http://schemas.microsoft.com/office/2007/relationships/slicer"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/timeline",
       "http://schemas.microsoft.com/office/2011/relationships/timeline"},
      {"sheetId=\"1\"", "sheetId=\"9\""}};
  auto entries = package_entries(spec);
  for (auto& [name, data] : entries)
    for (const auto& [from, to] : fixes)
      for (auto p = data.find(from); p != std::string::npos; p = data.find(from, p + to.size()))
        data.replace(p, from.size(), to);
  return make_zip(entries);
}

// The slicer workbook with 数据 made the third sheet (a sheet before it, and a copy
// before it that takes its table's id 1), two rows inserted above and its data sorted.
std::unique_ptr<engine::Workbook> edited_slicer_workbook(engine::Application& app) {
  auto wb = fileio::read_xlsx_data(app, slicer_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  EXPECT_EQ(wb->sheet(0).slicers.size(), 3u);
  EXPECT_EQ(wb->slicer_caches.size(), 3u);
  wb->add_sheet(&wb->sheet(0), "封面");
  wb->copy_sheet(wb->sheet(1), &wb->sheet(1));
  wb->sheet(2).insert_rows(1, 2);
  wb->sheet(2).sort({4, 1, 6, 2}, engine::SortSpec{{{2, engine::SortOrder::Descending}}});
  return wb;
}

TEST(CarriedSlicers, KeepTheirNumbersInStepThroughEdits) {
  engine::Application app;
  auto wb = edited_slicer_workbook(app);
  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string pivot_cache = entry_data(entries, "xl/slicerCaches/slicerCache1.xml");
  EXPECT_NE(pivot_cache.find("<pivotTables><pivotTable tabId=\"3\" name=\"数据透视表1\"/>"
                             "</pivotTables>"),
            std::string::npos)
      << pivot_cache;
  EXPECT_NE(entry_data(entries, "xl/timelineCaches/timelineCache1.xml")
                .find("<pivotTable tabId=\"3\" name=\"数据透视表1\"/>"),
            std::string::npos);
  const std::string table_cache = entry_data(entries, "xl/slicerCaches/slicerCache2.xml");
  EXPECT_NE(table_cache.find("tableSlicerCache tableId=\"2\" column=\"1\""), std::string::npos)
      << table_cache;
  EXPECT_NE(entry_data(entries, "xl/tables/table2.xml").find("id=\"2\" name=\"成绩表\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/slicers/kept3_slicer1.xml").find("cache=\"Slicer_班级\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/slicers/kept3_slicer2.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/slicers/kept2_slicer1.xml"), "");  // the copy has none
  const std::string types = entry_data(entries, "[Content_Types].xml");
  for (const char* part :
       {"slicers/kept3_slicer1.xml\" ContentType=\"application/vnd.ms-excel.slicer",
        "slicerCaches/slicerCache2.xml\" ContentType=\"application/vnd.ms-excel."
        "slicerCache",
        "timelines/kept3_timeline1.xml\" ContentType=\"application/vnd.ms-excel."
        "timeline"})
    EXPECT_NE(types.find(std::string("\"/xl/") + part + "+xml\""), std::string::npos) << part;
  const std::string sheet = entry_data(entries, "xl/worksheets/sheet3.xml");
  EXPECT_NE(sheet.find("<x14:slicerList><x14:slicer r:id=\"rIdKeptSlicer1\"/></x14:slicerList>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<x14:slicer r:id=\"rIdKeptSlicer2\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("<x15:timelineRefs><x15:timelineRef r:id=\"rIdKeptSlicer3\"/>"),
            std::string::npos);
  const std::string rels = entry_data(entries, "xl/worksheets/_rels/sheet3.xml.rels");
  EXPECT_NE(rels.find("Id=\"rIdKeptSlicer2\" Type=\"http://schemas.microsoft.com/office/2007/"
                      "relationships/slicer\" Target=\"/xl/slicers/kept3_slicer2.xml\""),
            std::string::npos)
      << rels;
  const std::string book = entry_data(entries, "xl/workbook.xml");
  EXPECT_NE(book.find("<x14:slicerCaches><x14:slicerCache r:id=\"rIdKeptSlicerCache1\"/>"),
            std::string::npos)
      << book;
  EXPECT_NE(book.find("<x15:slicerCaches xmlns:x14="), std::string::npos);
  EXPECT_NE(book.find("<x15:timelineCacheRefs><x15:timelineCacheRef "
                      "r:id=\"rIdKeptSlicerCache3\"/>"),
            std::string::npos);
  EXPECT_NE(book.find("name=\"Slicer_班级1\""), std::string::npos);
  // The frames moved down two rows, choice and fallback alike; the copy shows none.
  const std::string drawing = entry_data(entries, "xl/drawings/kept3_drawing1.xml");
  std::size_t moved = 0;
  for (auto p = drawing.find("<xdr:row>3</xdr:row>"); p != std::string::npos;
       p = drawing.find("<xdr:row>3</xdr:row>", p + 1))
    ++moved;
  EXPECT_EQ(moved, 6u) << drawing;
  EXPECT_EQ(entry_data(entries, "xl/drawings/kept2_drawing1.xml").find("sle:slicer"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(2).slicers.size(), 3u);
  ASSERT_EQ(back->slicer_caches.size(), 3u);
  EXPECT_EQ(back->slicer_caches[1].table_sheet, back->sheet(2).id());
  const std::string again = dir.path("again.xlsx");
  fileio::save_workbook(*back, again);
  auto second = unzip(again);
  for (const char* part : {"xl/slicerCaches/slicerCache1.xml", "xl/slicerCaches/slicerCache2.xml",
                           "xl/slicers/kept3_slicer1.xml", "xl/drawings/kept3_drawing1.xml",
                           "xl/timelineCaches/timelineCache1.xml", "xl/workbook.xml",
                           "xl/worksheets/_rels/sheet3.xml.rels"})
    EXPECT_EQ(entry_data(second, part), entry_data(entries, part)) << part;
}

TEST(CarriedSlicers, GoWithWhatTheyFilter) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, slicer_package(), "in.xlsx");
  TempDir dir;

  // Copied into a report workbook, the sheet brings its pivot table, table and slicers.
  engine::Workbook& report = app.add_workbook();
  report.copy_sheet(wb->sheet(0), &report.sheet(0));
  report.copy_sheet(wb->sheet(0), nullptr);  // a second copy: its slicers' names are taken
  const std::string report_file = dir.path("report.xlsx");
  fileio::save_workbook(report, report_file);
  auto entries = unzip(report_file);
  EXPECT_NE(entry_data(entries, "xl/slicerCaches/slicerCache1.xml").find("tabId=\"1\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/slicers/kept1_slicer2.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/slicers/kept3_slicer2.xml"), "");
  EXPECT_NE(entry_data(entries, "xl/workbook.xml").find("name=\"Slicer_班级\""), std::string::npos);
  auto report_back = fileio::read_xlsx(app, report_file);
  EXPECT_TRUE(report_back->unkept_features.empty()) << report_back->unkept_features.front();
  EXPECT_EQ(report_back->slicer_caches.size(), 3u);

  // The pivot table's cells deleted: its slicer, frame, cache and name go; the table's stay.
  wb->sheet(0).delete_columns(4, 2);
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  entries = unzip(out);
  EXPECT_EQ(entry_data(entries, "xl/slicerCaches/slicerCache1.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/slicers/kept1_slicer1.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/timelines/kept1_timeline1.xml"), "");
  EXPECT_EQ(entry_data(entries, "xl/timelineCaches/timelineCache1.xml"), "");
  EXPECT_NE(entry_data(entries, "xl/slicers/kept1_slicer2.xml"), "");
  const std::string book = entry_data(entries, "xl/workbook.xml");
  EXPECT_EQ(book.find("name=\"Slicer_班级\""), std::string::npos);
  EXPECT_EQ(book.find("x14:slicerCaches"), std::string::npos);
  EXPECT_EQ(book.find("NativeTimeline_"), std::string::npos);
  EXPECT_NE(book.find("name=\"Slicer_班级1\""), std::string::npos);
  const std::string drawing = entry_data(entries, "xl/drawings/kept1_drawing1.xml");
  EXPECT_EQ(drawing.find("name=\"班级\""), std::string::npos);
  EXPECT_NE(drawing.find("name=\"班级 1\""), std::string::npos);
  EXPECT_EQ(drawing.find("timeslicer"), std::string::npos);
  const std::string sheet = entry_data(entries, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.find("{A8765BA9-456A-4dab-B4F3-ACF838C121DE}"), std::string::npos);
  EXPECT_NE(sheet.find("<x14:slicer r:id=\"rIdKeptSlicer1\"/>"), std::string::npos);

  // The sheet deleted: every slicer, cache and name goes.
  wb->add_sheet(nullptr, "其他");
  wb->delete_sheet(wb->sheet(0));
  fileio::save_workbook(*wb, out);
  entries = unzip(out);
  for (const auto& [name, data] : entries)
    EXPECT_EQ(name.find("slicer"), std::string::npos) << name;
  EXPECT_EQ(entry_data(entries, "xl/workbook.xml").find("Slicer_"), std::string::npos);
}

// LibreOffice shows no slicers, but it must open the file and find the rest.
TEST(CarriedSlicers, LibreOfficeOpensTheSavedFile) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0)
    FAIL() << "needs the Debian package libreoffice-calc (soffice)";
  engine::Application app;
  auto wb = edited_slicer_workbook(app);
  TempDir dir;
  fileio::save_workbook(*wb, dir.path("out.xlsx"));
  const std::string command =
      "cd '" + dir.root().string() + "' && timeout 180 soffice -env:UserInstallation=file://" +
      dir.path("profile") + " --headless --norestore --convert-to ods out.xlsx > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string content = entry_data(unzip(dir.path("out.ods")), "content.xml");
  EXPECT_NE(content.find("<table:table table:name=\"数据\""), std::string::npos);
  EXPECT_NE(content.find("table:data-pilot-table table:name=\"数据透视表1\""), std::string::npos)
      << content.substr(0, 3000);
  EXPECT_NE(content.find("table:target-range-address=\"数据.G3:数据.H6\""), std::string::npos);
}

// Slicer styles of the file's own live in the styles part, which the library writes.
TEST(CarriedSlicers, OwnSlicerStylesAreReportedLost) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(
      app,
      slicer_package(
          "<styleSheet " + kMainNs +
          "><extLst><ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" xmlns:x14=\"http://"
          "schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:slicerStyles "
          "defaultSlicerStyle=\"SlicerStyleLight1\"><x14:slicerStyle name=\"校色\"/>"
          "</x14:slicerStyles></ext></extLst></styleSheet>"),
      "in.xlsx");
  EXPECT_EQ(wb->unkept_features, std::vector<std::string>{"自定义的切片器样式"});
}

}  // namespace

namespace {

const std::string kPackageRels =
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships/metadata/thumbnail\" Target=\"docProps/thumbnail.jpeg\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://schemas.microsoft.com/office/2011/relationships/"
    "webextensiontaskpanes\" Target=\"xl/webextensions/taskpanes.xml\"/>";
const std::string kWebExt =
    "http://schemas.microsoft.com/office/webextensions/webextension/2010/11";

// The package's parts as a spreadsheet program of 2016 writes them: custom document
// properties, a thumbnail, an add-in's task pane; its workbook's and styles'
// extension lists with their usual entries.
PackageSpec decorated_package() {
  PackageSpec spec;
  spec.sheets.push_back({"甲", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>"), "", {}});
  spec.workbook_extra =
      "<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" "
      "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
      "<x15:workbookPr chartTrackingRefBase=\"1\"/></ext>"
      "<ext uri=\"{B58B0392-4F1F-4190-BB64-5DF3571DCE5F}\" "
      "xmlns:xcalcf=\"http://schemas.microsoft.com/office/spreadsheetml/2018/calcfeatures\">"
      "<xcalcf:calcFeatures><xcalcf:feature name=\"microsoft.com:RD\"/></xcalcf:calcFeatures>"
      "</ext></extLst>";
  spec.styles = "<styleSheet " + kMainNs +
                "><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
                "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                "<borders count=\"1\"><border/></borders><cellXfs count=\"1\"><xf fontId=\"0\" "
                "fillId=\"0\" borderId=\"0\"/></cellXfs><extLst>"
                "<ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" "
                "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
                "<x14:slicerStyles defaultSlicerStyle=\"SlicerStyleLight1\"/></ext>"
                "<ext uri=\"{9260A510-F301-46a8-8635-F512D64BE5F5}\" "
                "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\">"
                "<x15:timelineStyles defaultTimelineStyle=\"TimeSlicerStyleLight1\"/></ext>"
                "</extLst></styleSheet>";
  spec.extra_parts = {
      {"docProps/custom.xml",
       "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "custom-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "docPropsVTypes\"><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" "
       "name=\"学期\"><vt:lpwstr>2024 春</vt:lpwstr></property></Properties>"},
      {"docProps/thumbnail.jpeg", std::string("\xff\xd8\xff\xe0 not a real picture", 23)},
      {"xl/webextensions/taskpanes.xml",
       "<wetp:taskpanes xmlns:wetp=\"http://schemas.microsoft.com/office/webextensions/"
       "taskpanes/2010/11\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships\"><wetp:taskpane dockstate=\"right\" visibility=\"0\" width=\"350\" "
       "row=\"4\"><we:webextensionref xmlns:we=\"" +
           kWebExt + "\" r:id=\"rId1\"/></wetp:taskpane></wetp:taskpanes>"},
      {"xl/webextensions/_rels/taskpanes.xml.rels",
       kRels + "<Relationship Id=\"rId1\" Type=\"http://schemas.microsoft.com/office/2011/"
               "relationships/webextension\" Target=\"webextension1.xml\"/></Relationships>"},
      {"xl/webextensions/webextension1.xml",
       "<we:webextension xmlns:we=\"" + kWebExt +
           "\" id=\"{52B3}\"><we:reference id=\"wa104380862\" version=\"1.5.0.0\" "
           "store=\"zh-CN\" storeType=\"OMEX\"/></we:webextension>"}};
  return spec;
}

std::string with_package_rels(const PackageSpec& spec, const std::string& rels) {
  const std::string workbook = "Target=\"xl/workbook.xml\"/>";
  return patched_package(spec, workbook, workbook + rels);
}

TEST(CarriedWorkbookParts, PackagePartsAndExtensionListsSurviveASave) {
  const PackageSpec spec = decorated_package();
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, with_package_rels(spec, kPackageRels), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  wb->sheet(0).set_input(2, 1, "7");  // as `scorvane set` saves

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  for (const auto& [name, data] : spec.extra_parts) EXPECT_EQ(entry_data(entries, name), data);
  const std::string root_rels = entry_data(entries, "_rels/.rels");
  for (const char* target :
       {"Target=\"/docProps/custom.xml\"", "Target=\"/docProps/thumbnail.jpeg\"",
        "Target=\"/xl/webextensions/taskpanes.xml\""})
    EXPECT_NE(root_rels.find(target), std::string::npos) << target << "\n" << root_rels;
  EXPECT_NE(root_rels.find("relationships/metadata/thumbnail"), std::string::npos);
  const std::string types = entry_data(entries, "[Content_Types].xml");
  EXPECT_NE(types.find("PartName=\"/docProps/custom.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.custom-properties+xml\""),
            std::string::npos);
  EXPECT_NE(types.find("PartName=\"/docProps/thumbnail.jpeg\" ContentType=\"image/jpeg\""),
            std::string::npos);
  const std::string book = entry_data(entries, "xl/workbook.xml");
  EXPECT_NE(book.find("<x15:workbookPr chartTrackingRefBase=\"1\"/></ext><ext "
                      "uri=\"{B58B0392-4F1F-4190-BB64-5DF3571DCE5F}\""),
            std::string::npos)
      << book;
  EXPECT_NE(book.find("</xcalcf:calcFeatures></ext></extLst></workbook>"), std::string::npos);
  const std::string styles = entry_data(entries, "xl/styles.xml");
  EXPECT_NE(styles.find("<x14:slicerStyles defaultSlicerStyle=\"SlicerStyleLight1\"/></ext><ext "
                        "uri=\"{9260A510-F301-46a8-8635-F512D64BE5F5}\""),
            std::string::npos)
      << styles;
  EXPECT_NE(styles.find("</ext></extLst></styleSheet>"), std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->carried_parts.parts.size(), wb->carried_parts.parts.size());
  EXPECT_EQ(back->carried_parts.workbook_extensions, wb->carried_parts.workbook_extensions);
  EXPECT_EQ(back->carried_parts.styles_extensions, wb->carried_parts.styles_extensions);
}

// For each kind of content: kept without a question, or the save asks.
TEST(CarriedWorkbookParts, WhatCannotBeCarriedIsReported) {
  struct Case {
    const char* what;
    std::string from, to;
    std::string asks;
    bool broken_properties = false;  // the custom properties part does not parse
  };
  const std::string workbook = "Target=\"xl/workbook.xml\"/>";
  const Case cases[] = {
      {"a part of the package nothing reads", workbook,
       workbook + "<Relationship Id=\"rId9\" Type=\"urn:example:label\" Target=\"label.xml\"/>",
       "文件包中的其他部件“label.xml”"},
      {"custom properties that do not parse", workbook, workbook + kPackageRels, "自定义文档属性",
       true},
      {"a workbook entry naming its relationships", "<x15:workbookPr chartTrackingRefBase=\"1\"/>",
       "<x15:workbookPr chartTrackingRefBase=\"1\"/><x15:dataModel r:id=\"rId7\"/>",
       "工作簿的扩展内容"},
      {"a slicer style of the user's own", "defaultSlicerStyle=\"SlicerStyleLight1\"/>",
       "defaultSlicerStyle=\"我的样式\"><x14:slicerStyle "
       "name=\"我的样式\"><x14:slicerStyleElements>"
       "<x14:slicerStyleElement type=\"selectedItemWithData\" dxfId=\"0\"/>"
       "</x14:slicerStyleElements></x14:slicerStyle></x14:slicerStyles>",
       "切片器或日程表的自定义样式"},
      {"a table style of the user's own", "</cellXfs>",
       "</cellXfs><tableStyles count=\"1\"><tableStyle name=\"成绩表\" pivot=\"0\" count=\"0\"/>"
       "</tableStyles>",
       "自定义表格样式"},
      {"named cell styles", "</cellXfs>",
       "</cellXfs><cellStyles count=\"2\"><cellStyle name=\"常规\" xfId=\"0\" builtinId=\"0\"/>"
       "<cellStyle name=\"不及格\" xfId=\"0\"/></cellStyles>",
       "自定义单元格样式"},
      {"a protected structure", "<sheets>", "<workbookProtection lockStructure=\"1\"/><sheets>",
       "工作簿结构保护"},
      {"manual calculation", "</sheets>",
       "</sheets><calcPr calcId=\"191029\" calcMode=\"manual\"/>", "手动计算或迭代计算的设置"},
      {"a part of the workbook nothing reads", "Target=\"styles.xml\"/>",
       "Target=\"styles.xml\"/><Relationship Id=\"rId20\" Type=\"http://schemas.microsoft.com/"
       "office/2007/relationships/revisionHeaders\" Target=\"revisions/revisionHeaders.xml\"/>",
       "修订记录"},
      {"a protection that locks nothing", "<sheets>",
       "<workbookProtection lockStructure=\"0\"/><sheets>", ""},
      {"the window's place", "<sheets>",
       "<bookViews><workbookView xWindow=\"-120\" yWindow=\"-120\" windowWidth=\"29040\"/>"
       "</bookViews><sheets>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageSpec spec = decorated_package();
    if (c.broken_properties) spec.extra_parts[0].second = "<Properties";
    engine::Application app;
    auto wb = fileio::read_xlsx_data(app, patched_package(spec, c.from, c.to), "in.xlsx");
    EXPECT_EQ(wb->unkept_features,
              c.asks.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asks});
  }
}

}  // namespace
