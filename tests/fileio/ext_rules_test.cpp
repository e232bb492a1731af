// Extension conditional formats (data bars' further settings, icon sets of chosen
// icons, rules naming other sheets): read as the file states them, moved with the
// cells, written back with the link between a rule and its extension intact.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Rect;

const std::string kBarId = "{1A2B3C4D-0000-4000-8000-000000000001}";

std::string ext_rules_sheet() {
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  return sheet_xml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
      "<conditionalFormatting sqref=\"B2:B20\"><cfRule type=\"dataBar\" priority=\"1\">"
      "<dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar>"
      "<extLst><ext uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" xmlns:x14=\"" +
          x14 + "\"><x14:id>" + kBarId +
          "</x14:id></ext></extLst></cfRule></conditionalFormatting>"
          "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"" +
          x14 +
          "\"><x14:conditionalFormattings>"
          "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/"
          "main\"><x14:cfRule type=\"dataBar\" id=\"" +
          kBarId +
          "\"><x14:dataBar minLength=\"0\" maxLength=\"100\" gradient=\"0\" "
          "negativeBarColorSameAsPositive=\"0\"><x14:cfvo type=\"autoMin\"/><x14:cfvo "
          "type=\"autoMax\"/><x14:negativeFillColor rgb=\"FFFF0000\"/><x14:axisColor "
          "rgb=\"FF000000\"/></x14:dataBar></x14:cfRule><xm:sqref>B2:B20</xm:sqref>"
          "</x14:conditionalFormatting>"
          "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/"
          "main\"><x14:cfRule type=\"iconSet\" priority=\"2\" id=\"{2}\"><x14:iconSet "
          "iconSet=\"3Stars\" custom=\"1\"><x14:cfvo type=\"percent\"><xm:f>0</xm:f></x14:cfvo>"
          "<x14:cfvo type=\"num\"><xm:f>设置!$A$1</xm:f></x14:cfvo><x14:cfvo type=\"num\">"
          "<xm:f>C2*2</xm:f></x14:cfvo><x14:cfIcon iconSet=\"3Flags\" iconId=\"0\"/>"
          "<x14:cfIcon iconSet=\"NoIcons\" iconId=\"0\"/><x14:cfIcon iconSet=\"3Stars\" "
          "iconId=\"2\"/></x14:iconSet></x14:cfRule>"
          "<x14:cfRule type=\"expression\" priority=\"3\" id=\"{3}\"><xm:f>设置!$B$1&gt;C2</xm:f>"
          "<x14:dxf><font><b/><color rgb=\"FF9C0006\"/></font><fill><patternFill><bgColor "
          "rgb=\"FFFFC7CE\"/></patternFill></fill></x14:dxf></x14:cfRule>"
          "<xm:sqref>C2:C20 E2:E5</xm:sqref></x14:conditionalFormatting>"
          "</x14:conditionalFormattings></ext></extLst>");
}

TEST(ExtRules, KeptMovedAndWrittenWithTheirLinks) {
  PackageSpec spec;
  spec.sheets.push_back({"成绩", ext_rules_sheet(), "", {}});
  spec.sheets.push_back({"设置", sheet_xml(""), "", {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "bars.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.conditional_formats.size(), 1u);
  EXPECT_EQ(s.conditional_formats[0].rules[0].ext_id, kBarId);
  ASSERT_EQ(s.ext_conditional_formats.size(), 2u);
  EXPECT_EQ(s.ext_conditional_formats[1].formulas,
            (std::vector<std::string>{"0", "设置!$A$1", "C2*2", "设置!$B$1>C2"}));
  EXPECT_EQ(s.ext_conditional_formats[1].ranges, (std::vector<Rect>{{2, 3, 20, 3}, {2, 5, 5, 5}}));

  s.insert_rows(1, 2);             // everything two rows down
  s.delete_columns(1, 1);          // and one column left
  wb->sheet(1).insert_rows(1, 1);  // the sheet the rules name
  wb->rename_sheet(wb->sheet(1), "设 置");
  const engine::ExtConditionalFormat& icons = s.ext_conditional_formats[1];
  EXPECT_EQ(icons.ranges, (std::vector<Rect>{{4, 2, 22, 2}, {4, 4, 7, 4}}));
  EXPECT_EQ(icons.formulas,
            (std::vector<std::string>{"0", "'设 置'!$A$2", "B4*2", "'设 置'!$B$2>B4"}));
  EXPECT_EQ(s.ext_conditional_formats[0].ranges, (std::vector<Rect>{{4, 1, 22, 1}}));

  TempDir dir;
  const std::string path = dir.path("bars.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).ext_conditional_formats, s.ext_conditional_formats);
  EXPECT_EQ(back->sheet(0).conditional_formats[0].rules[0].ext_id, kBarId);
  auto zip = fileio::ZipReader::open_file(path);
  const std::string xml = zip->read("xl/worksheets/sheet1.xml");
  // The extension list ends the sheet; the main rule names its extension.
  EXPECT_NE(xml.find("<x14:id>" + kBarId + "</x14:id></ext></extLst></cfRule>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<xm:sqref>A4:A22</xm:sqref></x14:conditionalFormatting>"), std::string::npos);
  EXPECT_NE(xml.find("</x14:conditionalFormattings></ext></extLst></worksheet>"),
            std::string::npos);

  // A command button on the same sheet: its controls go before the sheet's own list,
  // not into the rule's.
  s.buttons.push_back({"确定", "确定", "scorvane.main", true});
  fileio::save_workbook(*wb, path);
  const std::string with_button =
      fileio::ZipReader::open_file(path)->read("xl/worksheets/sheet1.xml");
  const auto controls = with_button.find("<mc:AlternateContent");
  ASSERT_NE(controls, std::string::npos);
  EXPECT_GT(controls, with_button.rfind("</conditionalFormatting>"));
  EXPECT_EQ(with_button.find("<extLst><ext uri=\"{78C0D931"), fileio::sheet_tail(with_button));
  EXPECT_LT(controls, fileio::sheet_tail(with_button));

  s.delete_columns(1, 1);  // the data bar's cells all go, and its rules with them
  EXPECT_EQ(s.ext_conditional_formats.size(), 1u);
  EXPECT_TRUE(s.conditional_formats.empty());
}

TEST(SheetTail, TheSheetsOwnExtensionListOrTheRootEnd) {
  const std::string rule_list = "<cfRule><extLst><ext/></extLst></cfRule>";
  const struct {
    std::string xml;
    std::string tail;  // the text sheet_tail points at
  } cases[] = {
      {"<worksheet><sheetData/></worksheet>", "</worksheet>"},
      {"<worksheet>" + rule_list + "</worksheet>", "</worksheet>"},
      {"<worksheet>" + rule_list + "<extLst><ext/></extLst></worksheet>",
       "<extLst><ext/></extLst></worksheet>"},
      {"<worksheet>" + rule_list +
           "<extLst><ext><extLst/><extLst></extLst></ext></extLst></worksheet>",
       "<extLst><ext><extLst/>"},
  };
  for (const auto& c : cases) {
    const auto at = fileio::sheet_tail(c.xml);
    ASSERT_NE(at, std::string::npos) << c.xml;
    EXPECT_EQ(c.xml.substr(at, c.tail.size()), c.tail) << c.xml;
  }
  EXPECT_EQ(fileio::sheet_tail("<worksheet/>"), std::string::npos);
}

}  // namespace

namespace {

TEST(Sparklines, GroupsKeptWithTheirCellsAndRanges) {
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                 "<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" xmlns:x14=\"" + x14 +
                     "\"><x14:sparklineGroups xmlns:xm=\"http://schemas.microsoft.com/office/"
                     "excel/2006/main\"><x14:sparklineGroup type=\"column\" markers=\"1\" "
                     "displayEmptyCellsAs=\"gap\"><x14:colorSeries rgb=\"FF376092\"/>"
                     "<x14:colorNegative theme=\"5\" tint=\"0.5\"/><x14:sparklines>"
                     "<x14:sparkline><xm:f>成绩!B2:E2</xm:f><xm:sqref>F2</xm:sqref></x14:sparkline>"
                     "<x14:sparkline><xm:f>成绩!B3:E3</xm:f><xm:sqref>F3</xm:sqref></x14:sparkline>"
                     "</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>"),
       "",
       {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "lines.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.sparkline_groups.size(), 1u);
  EXPECT_EQ(s.sparkline_groups[0].sparklines,
            (std::vector<engine::Sparkline>{{"成绩!B2:E2", {2, 6}}, {"成绩!B3:E3", {3, 6}}}));

  s.insert_columns(3, 1);  // the data widens, the sparklines move right
  s.delete_rows(2, 1);     // the first sparkline goes with its row
  wb->rename_sheet(s, "期中");
  const std::vector<engine::Sparkline> moved = {{"期中!B2:F2", {2, 7}}};
  EXPECT_EQ(s.sparkline_groups[0].sparklines, moved);

  TempDir dir;
  const std::string path = dir.path("lines.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).sparkline_groups, s.sparkline_groups);
  EXPECT_EQ(back->sheet(0).sparkline_groups[0].colors,
            "<x14:colorSeries rgb=\"FF376092\"/><x14:colorNegative theme=\"5\" tint=\"0.5\"/>");

  s.delete_columns(7, 1);  // the last sparkline's cell: the group goes
  EXPECT_TRUE(s.sparkline_groups.empty());
}

}  // namespace
