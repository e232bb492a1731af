// Dynamic array formulas of newer files (a cell's `cm` naming the dynamic array
// metadata): read as array formulas over the range their result spilled into and
// written back marked so, never turned into formulas entered over a fixed range.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "engine/formula/formula.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// As a spreadsheet writes a spilled B1:B3*2 in A1 beside an array formula entered
// over D1:D3: the metadata part holds one dynamic array kind, cm="1" names it.
std::string dynamic_package(const std::string& metadata) {
  std::string rows;
  for (int r = 1; r <= 3; ++r) {
    const std::string n = std::to_string(r), twice = std::to_string(2 * r);
    rows += "<row r=\"" + n + "\">";
    rows += r == 1 ? "<c r=\"A1\" cm=\"1\"><f t=\"array\" ref=\"A1:A3\">B1:B3*2</f><v>2</v></c>"
                   : "<c r=\"A" + n + "\"><v>" + twice + "</v></c>";
    rows += "<c r=\"B" + n + "\"><v>" + n + "</v></c>";
    rows += r == 1 ? "<c r=\"D1\"><f t=\"array\" ref=\"D1:D3\">B1:B3+1</f><v>2</v></c>"
                   : "<c r=\"D" + n + "\"><v>" + std::to_string(r + 1) + "</v></c>";
    rows += "</row>";
  }
  PackageSpec spec;
  spec.sheets.push_back({"甲", sheet_xml(rows), "", {}});
  spec.extra_workbook_rels = {{"sheetMetadata", "metadata.xml"}};
  spec.extra_parts = {{"xl/metadata.xml", metadata}};
  return make_package(spec);
}

const std::string kMetadata =
    "<metadata xmlns=\"" + kMain +
    "\" xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\">"
    "<metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" "
    "copy=\"1\" pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" "
    "clearFormats=\"1\" clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/>"
    "</metadataTypes><futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext "
    "uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\"><xda:dynamicArrayProperties fDynamic=\"1\" "
    "fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata><cellMetadata count=\"1\"><bk>"
    "<rc t=\"1\" v=\"0\"/></bk></cellMetadata></metadata>";

bool dynamic_at(const engine::Sheet& s, std::int32_t row, std::int32_t col) {
  auto f = s.formula(row, col);
  return f && engine::formula::array_shape(*f).rows > 0 && engine::formula::array_shape(*f).dynamic;
}

TEST(DynamicArrays, StayDynamicThroughAnEditAndASave) {
  TempDir dir;
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, dynamic_package(kMetadata), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  EXPECT_TRUE(dynamic_at(s, 1, 1));
  EXPECT_TRUE(dynamic_at(s, 3, 1));
  EXPECT_FALSE(dynamic_at(s, 1, 4));
  s.insert_rows(1, 1);
  s.set_value(4, 2, Value(10));
  EXPECT_EQ(s.value(4, 1), Value(20));
  EXPECT_TRUE(dynamic_at(s, 2, 1));

  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string sheet = entry_data(entries, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"1\" cm=\"1\"><f t=\"array\" ref=\"A2:A4\">B2:B4*2</f>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("<c r=\"D2\" s=\"1\"><f t=\"array\" ref=\"D2:D4\">B2:B4+1</f>"),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/metadata.xml").find("fDynamic=\"1\""), std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/_rels/workbook.xml.rels")
                .find("relationships/sheetMetadata\" Target=\"metadata.xml\""),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_TRUE(dynamic_at(back->sheet(0), 2, 1));
  EXPECT_FALSE(dynamic_at(back->sheet(0), 2, 4));
  EXPECT_EQ(back->sheet(0).value(4, 1), Value(20));
}

// A `cm` whose metadata is not a dynamic array, and a broken metadata part: a fixed
// array formula, the broken part asked about before a save.
TEST(DynamicArrays, OtherMetadata) {
  engine::Application app;
  std::string other = kMetadata;
  other.replace(other.find("fDynamic=\"1\""), 12, "fDynamic=\"0\"");
  auto wb = fileio::read_xlsx_data(app, dynamic_package(other), "in.xlsx");
  EXPECT_FALSE(dynamic_at(wb->sheet(0), 1, 1));
  EXPECT_TRUE(wb->unkept_features.empty());
  auto broken = fileio::read_xlsx_data(app, dynamic_package("<metadata>"), "in.xlsx");
  EXPECT_FALSE(dynamic_at(broken->sheet(0), 1, 1));
  EXPECT_EQ(broken->sheet(0).value(3, 1), Value(6));
  ASSERT_EQ(broken->unkept_features.size(), 1u);
  EXPECT_NE(broken->unkept_features[0].find("动态数组公式"), std::string::npos);
}

}  // namespace
