// Embedded objects and form controls of other programs' files: carried through saves
// with their VML shapes, their anchors and linked cells following the cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

std::string corner(const std::string& name, int col, int row) {
  return "<" + name + "><xdr:col>" + std::to_string(col) +
         "</xdr:col><xdr:colOff>9525</xdr:colOff>" + "<xdr:row>" + std::to_string(row) +
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></" + name + ">";
}

// An entry of a list as a spreadsheet program writes it: the full form for programs
// that know anchors, a plain one besides.
std::string entry(const std::string& element, const std::string& attrs, const std::string& pr,
                  int col, int row) {
  return "<mc:AlternateContent><mc:Choice Requires=\"x14\"><" + element + " " + attrs + "><" + pr +
         " defaultSize=\"0\"><anchor moveWithCells=\"1\" sizeWithCells=\"1\">" +
         corner("from", col, row) + corner("to", col + 2, row + 2) + "</anchor></" +
         pr.substr(0, pr.find(' ')) + "></" + element + "></mc:Choice><mc:Fallback><" + element +
         " " + attrs + "/></mc:Fallback></mc:AlternateContent>";
}

std::string shape(int id, const std::string& type, const std::string& object, int col, int row,
                  const std::string& inner = "", const std::string& data = "") {
  return "<v:shape id=\"_x0000_s" + std::to_string(id) + "\" type=\"#" + type +
         "\" style=\"position:absolute\">" + inner + "<x:ClientData ObjectType=\"" + object +
         "\"><x:Anchor>" + std::to_string(col) + ", 12, " + std::to_string(row) + ", 3, " +
         std::to_string(col + 2) + ", 12, " + std::to_string(row + 2) + ", 3</x:Anchor>" + data +
         "</x:ClientData></v:shape>";
}

std::string vml(const std::string& shapes) {
  return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
         "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\">"
         "<o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
         "<v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\" o:spt=\"201\" "
         "path=\"m,l,21600r21600,l21600,xe\"/>"
         "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" "
         "path=\"m@4@5l@4@11@9@11@9@5xe\"/>" +
         shapes + "</xml>";
}

const std::string kSheetNs =
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
    "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"";

std::string with_namespaces(std::string sheet) {
  sheet.insert(sheet.find("<worksheet ") + 10, kSheetNs);
  return sheet;
}

// Sheet 甲: a document embedded over B2:D4 (a picture of it in the VML), a check box
// over F2:H4 linked to C3, a drop-down over F6:H8 taking its items from E2:E5 and
// writing to 甲!D2. Sheet 乙: a check box alone, linked to 甲!A1.
PackageSpec controls_spec() {
  PackageSpec spec;
  const std::string after =
      "<drawing r:id=\"rId6\"/><legacyDrawing r:id=\"rId3\"/><oleObjects>" +
      entry("oleObject", "progId=\"Word.Document.12\" shapeId=\"1025\" r:id=\"rId1\"",
            "objectPr r:id=\"rId2\"", 1, 1) +
      "</oleObjects><mc:AlternateContent><mc:Choice Requires=\"x14\"><controls>" +
      entry("control", "shapeId=\"1026\" r:id=\"rId4\" name=\"复选框 1\"", "controlPr", 5, 1) +
      entry("control", "shapeId=\"1027\" r:id=\"rId5\" name=\"下拉 2\"", "controlPr", 5, 5) +
      "</controls></mc:Choice></mc:AlternateContent>";
  std::string rows;
  for (int r = 1; r <= 8; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  spec.sheets.push_back({"甲",
                         with_namespaces(sheet_xml(rows, after)),
                         "",
                         {{"oleObject", "../embeddings/oleObject1.bin"},
                          {"image", "../media/image1.emf"},
                          {"vmlDrawing", "../drawings/vmlDrawing1.vml"},
                          {"ctrlProp", "../ctrlProps/ctrlProp1.xml"},
                          {"ctrlProp", "../ctrlProps/ctrlProp2.xml"},
                          {"drawing", "../drawings/drawing1.xml"}}});
  spec.sheets.push_back(
      {"乙",
       with_namespaces(
           sheet_xml("", "<legacyDrawing r:id=\"rId1\"/><controls>" +
                             entry("control", "shapeId=\"2049\" r:id=\"rId2\" name=\"复选框 9\"",
                                   "controlPr", 0, 3) +
                             "</controls>")),
       "",
       {{"vmlDrawing", "../drawings/vmlDrawing2.vml"},
        {"ctrlProp", "../ctrlProps/ctrlProp3.xml"}}});
  const std::string pr =
      "<formControlPr xmlns=\"http://schemas.microsoft.com/office/"
      "spreadsheetml/2009/9/main\" ";
  spec.extra_parts = {
      {"xl/embeddings/oleObject1.bin", std::string("OLE\0doc", 7)},
      {"xl/media/image1.emf", "EMF picture"},
      {"xl/drawings/vmlDrawing1.vml",
       vml(shape(1025, "_x0000_t75", "Pict", 1, 1, "<v:imagedata o:relid=\"rId1\" o:title=\"\"/>") +
           shape(1026, "_x0000_t201", "Checkbox", 5, 1, "", "<x:FmlaLink>$C$3</x:FmlaLink>") +
           shape(1027, "_x0000_t201", "Drop", 5, 5, "",
                 "<x:FmlaLink>甲!$D$2</x:FmlaLink><x:FmlaRange>$E$2:$E$5</x:FmlaRange>"))},
      {"xl/drawings/_rels/vmlDrawing1.vml.rels",
       relationships_xml({{"image", "../media/image1.emf"}})},
      // The twin a spreadsheet program draws the check box with: its VML shape is kept.
      {"xl/drawings/drawing1.xml",
       "<xdr:wsDr "
       "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor>"
       "<xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
       "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff>"
       "<xdr:row>3</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp><xdr:nvSpPr>"
       "<xdr:cNvPr id=\"1026\" name=\"复选框 1\" hidden=\"1\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
       "<xdr:spPr/></xdr:sp><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>"},
      {"xl/drawings/vmlDrawing2.vml",
       vml(shape(2049, "_x0000_t201", "Checkbox", 0, 3, "", "<x:FmlaLink>甲!$A$1</x:FmlaLink>"))},
      {"xl/ctrlProps/ctrlProp1.xml",
       pr + "objectType=\"CheckBox\" fmlaLink=\"$C$3\" lockText=\"1\"/>"},
      {"xl/ctrlProps/ctrlProp2.xml",
       pr + "objectType=\"Drop\" dropStyle=\"combo\" dx=\"16\" fmlaLink=\"甲!$D$2\" "
            "fmlaRange=\"$E$2:$E$5\" sel=\"1\"/>"},
      {"xl/ctrlProps/ctrlProp3.xml", pr + "objectType=\"CheckBox\" fmlaLink=\"甲!$A$1\"/>"},
  };
  return spec;
}

std::string controls_package() {
  return make_package(controls_spec());
}

// The numbers of the VML shapes of a part, and the shape ids its sheet's lists name.
std::vector<std::string> all(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[1]);
  return out;
}

std::string sheet_vml(const std::vector<std::pair<std::string, std::string>>& entries, int n) {
  const std::string rels =
      entry_data(entries, "xl/worksheets/_rels/sheet" + std::to_string(n) + ".xml.rels");
  const auto targets = all(rels, "vmlDrawing\" Target=\"(?:\\.\\./|/xl/)?([^\"]+)\"");
  EXPECT_EQ(targets.size(), 1u) << rels;
  if (targets.empty()) return {};
  return entry_data(entries,
                    fmt::format("xl/{}", targets[0].substr(targets[0].rfind("drawings/"))));
}

// The package read, a comment and a command button of the engine's own added to 甲,
// two rows put in at its top, 乙 copied.
std::unique_ptr<engine::Workbook> edited_workbook(engine::Application& app) {
  auto wb = fileio::read_xlsx_data(app, controls_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.legacy_objects.objects.size(), 3u);
  EXPECT_TRUE(s.drawing.empty());
  engine::Comment note;
  note.text = "请核对";
  note.author = "教务";
  s.set_comment(1, 1, note);
  s.buttons.push_back({"按钮 1", "汇总", "", true});
  s.insert_rows(1, 2);
  wb->copy_sheet(wb->sheet(1), nullptr);
  return wb;
}

TEST(CarriedControls, ObjectsAndControlsFollowTheCellsThroughSaves) {
  engine::Application app;
  auto wb = edited_workbook(app);
  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string sheet = entry_data(entries, "xl/worksheets/sheet1.xml");
  const std::string vml1 = sheet_vml(entries, 1);
  // Every shape once, its id unique, and each entry naming a shape of the VML.
  const auto shapes = all(vml1, "<v:shape id=\"_x0000_s(\\d+)\"");
  EXPECT_EQ(shapes.size(), 5u) << vml1;  // comment, button, object, check box, drop-down
  EXPECT_EQ(std::set<std::string>(shapes.begin(), shapes.end()).size(), shapes.size());
  const auto named = all(sheet, "shapeId=\"(\\d+)\"");
  EXPECT_EQ(named.size(), 7u) << sheet;  // the button, and each carried one twice
  for (const std::string& id : named)
    EXPECT_NE(std::find(shapes.begin(), shapes.end(), id), shapes.end()) << id;
  EXPECT_EQ(all(vml1, "id=\"(_x0000_t201)\"").size(), 1u);  // the shape type once
  // The anchors moved with the rows, in the VML and in the sheet.
  EXPECT_EQ(all(vml1, "<x:Anchor>\\s*(5, 12, 3, 3, 7, 12, 5, 3)</x:Anchor>").size(), 1u) << vml1;
  EXPECT_EQ(all(vml1, "<x:Anchor>\\s*(1, 12, 3, 3, 3, 12, 5, 3)</x:Anchor>").size(), 1u);
  EXPECT_EQ(
      all(sheet, "<from><xdr:col>5</xdr:col><xdr:colOff>9525</xdr:colOff><xdr:row>(7)<").size(), 1u)
      << sheet;
  // The linked cells and the item range followed their cells, in the shapes too.
  EXPECT_EQ(all(vml1, "(<x:FmlaLink>\\$C\\$5</x:FmlaLink>)").size(), 1u) << vml1;
  EXPECT_EQ(
      all(vml1, "(<x:FmlaLink>甲!\\$D\\$4</x:FmlaLink><x:FmlaRange>\\$E\\$4:\\$E\\$7<)").size(),
      1u);
  const std::string box = entry_data(entries, "xl/ctrlProps/kept1_ctrlProp1.xml");
  EXPECT_NE(box.find("fmlaLink=\"$C$5\""), std::string::npos) << box;
  const std::string drop = entry_data(entries, "xl/ctrlProps/kept1_ctrlProp2.xml");
  EXPECT_NE(drop.find("fmlaLink=\"甲!$D$4\""), std::string::npos) << drop;
  EXPECT_NE(drop.find("fmlaRange=\"$E$4:$E$7\""), std::string::npos) << drop;
  EXPECT_NE(entry_data(entries, "xl/ctrlProps/kept2_ctrlProp3.xml").find("fmlaLink=\"甲!$A$3\""),
            std::string::npos);
  EXPECT_EQ(entry_data(entries, "xl/embeddings/kept1_oleObject1.bin"), std::string("OLE\0doc", 7));
  // The sheet's lists come in their order: objects before controls, one controls list.
  EXPECT_LT(sheet.find("<legacyDrawing "), sheet.find("<oleObjects>"));
  EXPECT_LT(sheet.find("<oleObjects>"), sheet.find("<controls>"));
  EXPECT_EQ(all(sheet, "(<controls>)").size(), 1u);
  // A sheet without comments or buttons has a VML part for its controls alone; its copy too.
  for (int n : {2, 3}) {
    const std::string v = sheet_vml(entries, n);
    EXPECT_EQ(all(v, "<v:shape id=\"_x0000_s(\\d+)\"").size(), 1u) << n;
    EXPECT_NE(v.find("<x:FmlaLink>甲!$A$3</x:FmlaLink>"), std::string::npos) << v;
    EXPECT_EQ(all(entry_data(entries, "xl/worksheets/sheet" + std::to_string(n) + ".xml"),
                  "shapeId=\"(\\d+)\"")
                  .size(),
              2u);
  }

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  ASSERT_EQ(back->sheet(0).legacy_objects.objects.size(), 3u);
  EXPECT_EQ(back->sheet(0).buttons.size(), 1u);
  EXPECT_EQ(back->sheet(0).comments().at({3, 1}).text, "请核对");
  EXPECT_EQ(back->sheet(2).legacy_objects.objects.size(), 1u);
  // A second save writes them the same way.
  fileio::save_workbook(*back, dir.path("again.xlsx"));
  EXPECT_EQ(
      all(sheet_vml(unzip(dir.path("again.xlsx")), 1), "<v:shape id=\"_x0000_s(\\d+)\"").size(),
      5u);
}

TEST(CarriedControls, WhatCannotBeCarriedIsReportedAndTheSaveWorks) {
  struct Case {
    const char* what;
    std::string from, to;  // a piece of the package and what it becomes
  };
  const std::vector<Case> cases = {
      {"a control without its shape", "shapeId=\"1027\"", "shapeId=\"1099\""},
      {"a shape without its place", "<x:Anchor>5, 12, 5", "<x:Anchor>5, x, 5"},
      {"a control the list does not name", "<v:shape id=\"_x0000_s1025\"",
       "<v:shape id=\"_x0000_s1088\"><x:ClientData ObjectType=\"Spin\"/></v:shape>"
       "<v:shape id=\"_x0000_s1025\""},
  };
  for (const Case& c : cases) {
    engine::Application app;
    auto wb =
        fileio::read_xlsx_data(app, patched_package(controls_spec(), c.from, c.to), "in.xlsx");
    for (const char* lost : {"嵌入对象（工作表“甲”）", "窗体控件（工作表“甲”）"})
      EXPECT_NE(std::find(wb->unkept_features.begin(), wb->unkept_features.end(), lost),
                wb->unkept_features.end())
          << c.what << " " << lost;
    EXPECT_TRUE(wb->sheet(0).legacy_objects.empty()) << c.what;
    EXPECT_EQ(wb->sheet(1).legacy_objects.objects.size(), 1u) << c.what;
    TempDir dir;
    EXPECT_NO_THROW(fileio::save_workbook(*wb, dir.path("out.xlsx"))) << c.what;
  }
}

// A list of objects with no VML for their shapes is told, not passed over as a sheet
// without objects.
TEST(CarriedControls, AListWithoutShapesIsTold) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"甲",
       with_namespaces(
           sheet_xml("", "<oleObjects>" +
                             entry("oleObject", "progId=\"Word.Document.12\" shapeId=\"1025\"",
                                   "objectPr", 1, 1) +
                             "</oleObjects>")),
       "",
       {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_NE(
      std::find(wb->unkept_features.begin(), wb->unkept_features.end(), "嵌入对象（工作表“甲”）"),
      wb->unkept_features.end());
}

// What LibreOffice makes of the saved file: every control on its sheet with its cells
// as they now stand, the engine's comment and button beside them.
TEST(CarriedControls, LibreOfficeReadsThemWithTheEnginesOwn) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0)
    FAIL() << "needs the Debian package libreoffice-calc (soffice)";
  engine::Application app;
  auto wb = edited_workbook(app);
  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  const std::string command = fmt::format(
      "cd '{}' && timeout 180 soffice -env:UserInstallation=file://{} --headless "
      "--norestore --convert-to ods out.xlsx > /dev/null 2>&1",
      dir.root().string(), dir.path("profile"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string content = entry_data(unzip(dir.path("out.ods")), "content.xml");
  // The controls of each sheet, in order, by kind.
  std::vector<std::string> per_sheet;
  for (const std::string& piece :
       all(content, "(<table:table table:name=\"[^\"]*\"|<form:(?:checkbox|listbox|button) )"))
    if (piece.rfind("<table:table", 0) == 0)
      per_sheet.push_back(piece.substr(piece.find('"') + 1) + " ");
    else if (!per_sheet.empty())
      per_sheet.back() += piece.substr(6);
  EXPECT_EQ(per_sheet, (std::vector<std::string>{"甲\" button checkbox listbox ", "乙\" checkbox ",
                                                 "乙 (2)\" checkbox "}))
      << content.substr(0, 4000);
  EXPECT_EQ(all(content, "linked-cell=\"([^\"]*)\""),
            (std::vector<std::string>{"甲.C5", "甲.D4", "甲.A3", "甲.A3"}));
  EXPECT_EQ(all(content, "source-cell-range=\"([^\"]*)\""),
            (std::vector<std::string>{"甲.E4:甲.E7"}));
  EXPECT_NE(content.find("请核对"), std::string::npos);
}

}  // namespace
