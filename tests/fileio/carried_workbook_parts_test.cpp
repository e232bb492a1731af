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
