// What-if scenarios: read as written, their cells moved by edits, written back in
// their place in the sheet.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

TEST(Scenarios, KeptWithTheirCellsThroughEditsAndSaves) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"预算",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                 "<sheetProtection sheet=\"0\"/><scenarios current=\"1\" show=\"1\" sqref=\"D5\">"
                 "<scenario name=\"乐观\" locked=\"1\" count=\"2\" user=\"王老师\" "
                 "comment=\"多 &amp; 少\"><inputCells r=\"B2\" val=\"100\"/>"
                 "<inputCells r=\"B3\" val=\"0.25\" numFmtId=\"9\"/></scenario>"
                 "<scenario name=\"保守\" count=\"1\"><inputCells r=\"C9\" val=\"50\"/>"
                 "</scenario></scenarios><mergeCells count=\"1\"><mergeCell ref=\"F1:G1\"/>"
                 "</mergeCells>"),
       "",
       {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "what-if.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.scenarios.list.size(), 2u);
  EXPECT_EQ(s.scenarios.list[0].attributes,
            (std::vector<std::pair<std::string, std::string>>{
                {"name", "乐观"}, {"locked", "1"}, {"user", "王老师"}, {"comment", "多 & 少"}}));
  EXPECT_EQ(s.scenarios.list[0].cells[1],
            (engine::ScenarioCell{{3, 2}, "0.25", {{"numFmtId", "9"}}}));

  s.insert_rows(1, 1);     // every cell one row down
  s.delete_columns(3, 1);  // the second scenario's only cell goes, and the scenario
  EXPECT_EQ(s.scenarios.list.size(), 1u);
  EXPECT_EQ(s.scenarios.list[0].cells[0].cell, (engine::CellPos{3, 2}));
  EXPECT_EQ(s.scenarios.result_cells, (std::vector<engine::Rect>{engine::Rect::cell(6, 3)}));

  TempDir dir;
  const std::string path = dir.path("what-if.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  engine::Scenarios expected = s.scenarios;
  // The shown scenario was the one that went.
  std::erase_if(expected.attributes,
                [](const auto& kv) { return kv.first == "current" || kv.first == "show"; });
  EXPECT_EQ(back->sheet(0).scenarios, expected);
  const std::string xml = fileio::ZipReader::open_file(path)->read("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<scenario name=\"乐观\" locked=\"1\" user=\"王老师\" comment=\"多 &amp; 少\" "
                     "count=\"2\"><inputCells r=\"B3\" val=\"100\"/>"),
            std::string::npos)
      << xml;
  EXPECT_LT(xml.find("<scenarios"), xml.find("<mergeCells"));  // where the part's order wants it
}

}  // namespace
