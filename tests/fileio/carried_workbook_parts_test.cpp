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
