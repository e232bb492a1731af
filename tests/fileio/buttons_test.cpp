// Command buttons are stored as the standard legacy form buttons, and come back from
// files other programs re-saved.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::CommandButton;

std::string entry(const std::vector<std::pair<std::string, std::string>>& entries,
                  const std::string& name) {
  return entry_data(entries, name, "<missing>");
}

TEST(Buttons, AreWrittenAsNamedFormButtonsWithTheirMacros) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  s.set_value(1, 1, engine::Value("x"));
  s.set_comment(1, 1, {"批注与按钮同在一个绘图部件中", "教务处"});
  s.buttons = {{"CmdRun", "生成报表", "MakeReport", true},
               {"CmdHidden", "确定修改", "Confirm", false},
               {"CmdNoMacro", "空", "", true}};
  std::string path = dir.path("b.xlsx");
  fileio::save_workbook(wb, path);

  auto entries = unzip(path);
  for (const auto& [name, data] : entries) EXPECT_EQ(name.find("scorvane/"), std::string::npos);
  std::string sheet = entry(entries, "xl/worksheets/sheet1.xml");
  std::string vml = entry(entries, "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(sheet.find("<control shapeId=\"1025\" r:id=\"rIdCtrl1\" name=\"CmdRun\"/>"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("name=\"CmdHidden\""), std::string::npos);
  EXPECT_NE(vml.find("<x:FmlaMacro>[0]!MakeReport</x:FmlaMacro>"), std::string::npos) << vml;
  EXPECT_NE(vml.find("<x:FmlaMacro>[0]!Confirm</x:FmlaMacro>"), std::string::npos);
  EXPECT_EQ(vml.find("_Click"), std::string::npos) << "no made-up macro for the third";
  std::size_t hidden = vml.find("visibility:hidden");
  ASSERT_NE(hidden, std::string::npos);
  EXPECT_LT(vml.find("CmdRun"), hidden);
  EXPECT_GT(vml.find("CmdNoMacro"), hidden) << "only the second button is hidden";
  EXPECT_NE(entry(entries, "xl/ctrlProps/ctrlProp3.xml").find("objectType=\"Button\""),
            std::string::npos);

  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).buttons, s.buttons);
  EXPECT_EQ(back->sheet(0).comments(), s.comments());
}

// As one spreadsheet program re-saves the file: every VML shape has the same id, the
// controls are renamed "Button n", macros are gone, and the hidden state is kept only
// in drawing twins of the controls.
TEST(Buttons, AReSaveThatRenumbersShapesKeepsCaptionsOrderAndHiddenState) {
  PackageSpec spec;
  std::string controls =
      "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
      "2006\"><mc:Choice Requires=\"x14\"><controls>"
      "<control shapeId=\"1001\" r:id=\"rId3\" name=\"Button 1\"><controlPr><anchor><from>"
      "<xdr:col>3</xdr:col><xdr:row>2</xdr:row></from></anchor></controlPr></control>"
      "<control shapeId=\"1002\" r:id=\"rId4\" name=\"Button 2\"/>"
      "</controls></mc:Choice></mc:AlternateContent>";
  spec.sheets.push_back(
      {"设置",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                 "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/>" + controls),
       "",
       {{"drawing", "../drawings/drawing1.xml"}, {"vmlDrawing", "../drawings/vmlDrawing1.vml"}}});
  auto shape = [](const char* caption) {
    return std::string(
               "<v:shape id=\"shape_0\" type=\"#_x0000_t201\" style=\"position:absolute\">"
               "<v:textbox><div>") +
           caption + "</div></v:textbox><x:ClientData ObjectType=\"Button\"/></v:shape>";
  };
  auto twin = [](const char* id, const char* hidden) {
    return std::string("<xdr:twoCellAnchor><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"") + id +
           "\" name=\"Button\" hidden=\"" + hidden +
           "\"/></xdr:nvSpPr></xdr:sp></xdr:twoCellAnchor>";
  };
  spec.extra_parts = {
      {"xl/drawings/vmlDrawing1.vml",
       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:"
       "excel\">" +
           shape("确定修改班级名称") + shape("一键分析") + "</xml>"},
      {"xl/drawings/drawing1.xml",
       "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
       "spreadsheetDrawing\">" +
           twin("1001", "1") + twin("1002", "0") + "</xdr:wsDr>"}};
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "lo.xlsx");
  EXPECT_EQ(wb->sheet(0).buttons,
            (std::vector<CommandButton>{{"Button 1", "确定修改班级名称", "", false},
                                        {"Button 2", "一键分析", "", true}}));
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  EXPECT_EQ(wb->sheet(0).column_widths().size(), 0u) << "an anchor's <xdr:col> is no column";
}

}  // namespace
