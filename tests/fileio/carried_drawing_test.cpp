// Pictures, charts and text boxes of other programs' files: carried through saves as
// the parts they came in, their anchors and chart ranges following the cells.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::AnchorKind;
using engine::CellPos;

const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string corner(const std::string& name, int col, int col_off, int row, int row_off) {
  return "<xdr:" + name + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" +
         std::to_string(col_off) + "</xdr:colOff><xdr:row>" + std::to_string(row) +
         "</xdr:row><xdr:rowOff>" + std::to_string(row_off) + "</xdr:rowOff></xdr:" + name + ">";
}

// Sheet 甲: a picture over B2:D5 (moves and sizes with its cells), a chart at F2 of
// 甲's B column named by B1 with the categories of '乙 表', and a text box that
// stays where it is; the chart has a style part of its own.
// A chart extension list as spreadsheets write one in a series or a reference.
std::string c15_ext(const std::string& inside) {
  return "<c:extLst><c:ext uri=\"{02D57815-91ED-43cb-92C2-25804820EDAC}\" "
         "xmlns:c15=\"http://schemas.microsoft.com/office/drawing/2012/chart\">" +
         inside + "</c:ext></c:extLst>";
}

PackageSpec drawing_spec() {
  PackageSpec spec;
  std::string rows;
  for (int r = 1; r <= 5; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\"><v>" +
            std::to_string(10 * r) + "</v></c></row>";
  spec.sheets.push_back({"甲",
                         sheet_xml(rows, "<drawing r:id=\"rId1\"/>"),
                         "",
                         {{"drawing", "../drawings/drawing1.xml"}}});
  spec.sheets.push_back({"乙 表", sheet_xml(""), "", {}});
  const std::string drawing =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xdr:wsDr "
      "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" +
      kRel + "\"><xdr:twoCellAnchor>" + corner("from", 1, 10, 1, 20) + corner("to", 3, 0, 4, 0) +
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"校徽\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
      "<xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch>"
      "</xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
      "</xdr:pic><xdr:clientData/></xdr:twoCellAnchor>"
      "<xdr:oneCellAnchor>" +
      corner("from", 5, 0, 1, 0) +
      "<xdr:ext cx=\"3000000\" cy=\"2000000\"/><xdr:graphicFrame macro=\"\">"
      "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"图表 1\"/><xdr:cNvGraphicFramePr/>"
      "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
      "</xdr:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId2\"/>"
      "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:oneCellAnchor>"
      "<xdr:twoCellAnchor editAs=\"absolute\">" +
      corner("from", 7, 0, 9, 0) + corner("to", 9, 0, 11, 0) +
      "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"文本框 3\"/>"
      "<xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr/><xdr:txBody><a:bodyPr/><a:p><a:r>"
      "<a:t>说明 &amp; 注意</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>"
      "</xdr:twoCellAnchor></xdr:wsDr>";
  const std::string chart =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><c:chartSpace "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea>"
      "<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
      "<c:tx><c:strRef><c:f>甲!$B$1</c:f></c:strRef></c:tx><c:cat><c:strRef>"
      "<c:f>'乙 表'!$A$1:$A$4</c:f>" +
      // The 2012 chart extensions: the categories' full range, labels from cells.
      c15_ext("<c15:fullRef><c15:sqref>'乙 表'!$A$1:$A$9</c15:sqref></c15:fullRef>") +
      "</c:strRef></c:cat><c:val><c:numRef><c:f>甲!$B$2:$B$5</c:f>"
      "<c:numCache><c:ptCount val=\"4\"/><c:pt idx=\"0\"><c:v>20</c:v></c:pt></c:numCache>"
      "</c:numRef></c:val>" +
      c15_ext(
          "<c15:datalabelsRange><c15:f>甲!$C$2:$C$5</c15:f><c15:dlblRangeCache>"
          "<c:ptCount val=\"4\"/></c15:dlblRangeCache></c15:datalabelsRange>") +
      "</c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";
  spec.extra_parts = {
      {"xl/drawings/drawing1.xml", drawing},
      {"xl/drawings/_rels/drawing1.xml.rels",
       relationships_xml({{"image", "../media/image1.png"}, {"chart", "../charts/chart1.xml"}})},
      {"xl/media/image1.png", tiny_png()},
      {"xl/charts/chart1.xml", chart},
      {"xl/charts/_rels/chart1.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" "
       "Type=\"http://schemas.microsoft.com/office/2011/relationships/chartStyle\" "
       "Target=\"style1.xml\"/></Relationships>"},
      {"xl/charts/style1.xml",
       "<cs:chartStyle xmlns:cs=\"http://schemas.microsoft.com/office/"
       "drawing/2012/chartStyle\" id=\"201\"/>"}};
  return spec;
}

std::string drawing_package() {
  return make_package(drawing_spec());
}

struct Place {
  CellPos from, to;
  bool operator==(const Place&) const = default;
};

std::vector<Place> places(const engine::Sheet& s) {
  std::vector<Place> out;
  for (const auto& a : s.drawing.anchors) out.push_back({a.from.cell, a.to.cell});
  return out;
}

// The texts of the chart references in the chart part of a written file.
std::vector<std::string> chart_refs(const std::vector<std::pair<std::string, std::string>>& e) {
  std::vector<std::string> out;
  for (const auto& [name, data] : e) {
    if (name.find("xl/charts/") != 0 || name.find("chart1.xml") == std::string::npos ||
        name.find("_rels") != std::string::npos)
      continue;
    for (std::size_t at = data.find('<'); at != std::string::npos; at = data.find('<', at + 1)) {
      for (const std::string tag : {"c:f", "c15:f", "c15:sqref"}) {
        const std::string open = "<" + tag + ">";
        if (data.compare(at, open.size(), open) != 0) continue;
        const std::size_t b = at + open.size();
        out.push_back(data.substr(b, data.find("</" + tag + ">", b) - b));
      }
    }
  }
  return out;
}

int count_of(const std::vector<std::pair<std::string, std::string>>& e, const std::string& part) {
  return static_cast<int>(std::count_if(
      e.begin(), e.end(), [&](const auto& p) { return p.first.find(part) != std::string::npos; }));
}

TEST(CarriedDrawings, FollowRowAndColumnEditsThroughSaves) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, drawing_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.drawing.anchors.size(), 3u);
  EXPECT_EQ(s.drawing.anchors[0].kind, AnchorKind::TwoCell);
  EXPECT_EQ(s.drawing.anchors[1].kind, AnchorKind::OneCell);
  EXPECT_EQ(s.drawing.anchors[2].kind, AnchorKind::Absolute);
  EXPECT_EQ(places(s),
            (std::vector<Place>{{{2, 2}, {5, 4}}, {{2, 6}, {2, 6}}, {{10, 8}, {12, 10}}}));

  TempDir dir;
  // Unchanged, the file's own texts are written as they were.
  const std::string same = dir.path("same.xlsx");
  fileio::save_workbook(*wb, same);
  EXPECT_EQ(chart_refs(unzip(same)),
            (std::vector<std::string>{"甲!$B$1", "'乙 表'!$A$1:$A$4", "'乙 表'!$A$1:$A$9",
                                      "甲!$B$2:$B$5", "甲!$C$2:$C$5"}));

  s.insert_rows(1, 2);     // everything two rows down, but the text box
  s.delete_columns(1, 1);  // and one column left
  s.insert_rows(5, 1);     // inside the picture: it grows
  EXPECT_EQ(places(s),
            (std::vector<Place>{{{4, 1}, {8, 3}}, {{4, 5}, {4, 5}}, {{10, 8}, {12, 10}}}));
  EXPECT_EQ(s.drawing.anchors[0].from.col_offset, 10);  // offsets stay
  EXPECT_EQ(s.drawing.anchors[0].from.row_offset, 20);
  wb->rename_sheet(wb->sheet(1), "乙");

  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  EXPECT_EQ(chart_refs(entries),
            (std::vector<std::string>{"甲!$A$3", "乙!$A$1:$A$4", "乙!$A$1:$A$9", "甲!$A$4:$A$8",
                                      "甲!$B$4:$B$8"}));
  // Every part came along under a name the library's own parts never take.
  for (const char* part :
       {"xl/drawings/kept1_drawing1.xml", "xl/media/kept1_image1.png", "xl/charts/kept1_chart1.xml",
        "xl/charts/kept1_style1.xml", "xl/charts/_rels/kept1_chart1.xml.rels"})
    EXPECT_EQ(count_of(entries, part), 1) << part;
  EXPECT_EQ(entry_data(entries, "xl/media/kept1_image1.png"), tiny_png());
  EXPECT_NE(entry_data(entries, "xl/drawings/kept1_drawing1.xml").find("说明 &amp; 注意"),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "[Content_Types].xml")
                .find("<Override PartName=\"/xl/charts/kept1_chart1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml."
                      "chart+xml\"/>"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(places(back->sheet(0)), places(s));
  EXPECT_EQ(back->sheet(0).drawing.parts.size(), s.drawing.parts.size());
}

TEST(CarriedDrawings, ADrawingThatCannotBeCarriedIsReportedAndTheSaveWorks) {
  struct Case {
    const char* what;
    std::string from, to;  // a piece of the package and what it becomes
  };
  const std::vector<Case> cases = {
      {"a chart part that is no XML", "<c:plotArea>", "<c:plotArea"},
      {"an object without its cell", "<xdr:oneCellAnchor><xdr:from>", "<xdr:oneCellAnchor><xdr:x>"},
  };
  for (const Case& c : cases) {
    engine::Application app;
    auto wb = fileio::read_xlsx_data(app, patched_package(drawing_spec(), c.from, c.to), "in.xlsx");
    EXPECT_NE(
        std::find(wb->unkept_features.begin(), wb->unkept_features.end(), "图表（工作表“甲”）"),
        wb->unkept_features.end())
        << c.what;
    EXPECT_TRUE(wb->sheet(0).drawing.empty()) << c.what;
    TempDir dir;
    EXPECT_NO_THROW(fileio::save_workbook(*wb, dir.path("out.xlsx"))) << c.what;
  }
}

TEST(CarriedDrawings, SortCopyAndTheEnginesOwnChartsOnOneDrawing) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, drawing_package(), "in.xlsx");
  engine::Sheet& s = wb->sheet(0);
  // The chart stands on row 2 alone: sorted B2:B5 descending, row 2 goes to row 5.
  s.sort({1, 1, 5, 6}, {{{2, engine::SortOrder::Descending}}, true});
  EXPECT_EQ(s.value(5, 2).number(), 20);
  EXPECT_EQ(places(s)[1], (Place{{5, 6}, {5, 6}}));
  EXPECT_EQ(places(s)[0], (Place{{2, 2}, {5, 4}}));  // over several rows: stays

  engine::Sheet& copy = wb->copy_sheet(s, nullptr);
  ASSERT_EQ(copy.name(), "甲 (2)");
  engine::Chart own;
  own.series.push_back({"语文", {2, 1, 5, 1}, {2, 2, 5, 2}});
  own.anchor = {20, 1};
  s.charts.push_back(own);

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  // The copy's chart draws the copy's cells.
  EXPECT_EQ(entry_data(entries, "xl/charts/kept3_chart1.xml").find("甲!"), std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/charts/kept3_chart1.xml").find("'甲 (2)'!$B$2:$B$5"),
            std::string::npos);
  // 甲 has one drawing: the library's, holding its chart and the three carried objects.
  const std::string sheet1 = entry_data(entries, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet1.find("<drawing "), sheet1.rfind("<drawing "));
  EXPECT_EQ(count_of(entries, "kept1_drawing1.xml"), 0);
  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).drawing.anchors.size(), 4u);
  EXPECT_EQ(back->sheet(0).drawing.charts.size(), 2u);
  EXPECT_EQ(places(*back->find_sheet("甲 (2)")), places(s));

  // A copy into a new workbook, as reports are made, carries the objects too.
  engine::Workbook& report = app.add_workbook();
  report.copy_sheet(s, &report.sheet(0));
  const std::string report_file = dir.path("report.xlsx");
  fileio::save_workbook(report, report_file);
  auto copied = fileio::read_xlsx(app, report_file);
  auto there = places(copied->sheet(0));  // the engine's own chart first, then the carried
  ASSERT_EQ(there.size(), 4u);
  EXPECT_EQ(std::vector<Place>(there.begin() + 1, there.end()), places(s));
  EXPECT_NE(entry_data(unzip(report_file), "xl/charts/kept1_chart1.xml").find("'甲 (2)'!$B$2:$B$5"),
            std::string::npos);

  wb->delete_sheet(s);  // takes its drawing along
  fileio::save_workbook(*wb, out);
  entries = unzip(out);
  EXPECT_EQ(count_of(entries, "kept1_"), 0);
  EXPECT_EQ(count_of(entries, "xl/media/"), 1);
}

}  // namespace

namespace {

// 数据, the chart sheet 图 drawing 数据's B column, 其他 (active, with a print area).
std::string chart_sheet_package() {
  PackageSpec spec;
  std::string rows;
  for (int r = 1; r <= 4; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\"><v>" +
            std::to_string(r) + "</v></c></row>";
  spec.sheets.push_back({"数据", sheet_xml(rows), "", {}});
  spec.sheets.push_back({"其他", sheet_xml(""), "", {}});
  spec.book_views = "<bookViews><workbookView activeTab=\"2\"/></bookViews>";
  spec.workbook_extra =
      "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"2\">其他!$A$1:$C$3"
      "</definedName><definedName name=\"系列\" localSheetId=\"1\" hidden=\"1\">"
      "数据!$B$1:$B$4</definedName></definedNames>";
  spec.extra_workbook_rels = {{"chartsheet", "chartsheets/sheet1.xml"}};
  spec.extra_parts = {
      {"xl/chartsheets/sheet1.xml",
       "<chartsheet "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetViews>"
       "<sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><drawing xmlns:r=\"" +
           kRel + "\" r:id=\"rId1\"/></chartsheet>"},
      {"xl/chartsheets/_rels/sheet1.xml.rels",
       relationships_xml({{"drawing", "../drawings/drawing1.xml"}})},
      {"xl/drawings/drawing1.xml",
       "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
       "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
       "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"9000000\" cy=\"6000000\"/>"
       "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"图表 1\"/>"
       "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData "
       "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
       "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" +
           kRel +
           "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
           "</xdr:absoluteAnchor></xdr:wsDr>"},
      {"xl/drawings/_rels/drawing1.xml.rels",
       relationships_xml({{"chart", "../charts/chart1.xml"}})},
      {"xl/charts/chart1.xml",
       "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
       "<c:chart><c:plotArea><c:lineChart><c:ser><c:val><c:numRef><c:f>数据!$B$1:$B$4</c:f>"
       "</c:numRef></c:val></c:ser></c:lineChart></c:plotArea></c:chart></c:chartSpace>"}};
  // The chart sheet stands second: after the package builder's worksheets, the
  // workbook part names it between them.
  auto entries = package_entries(spec);
  for (auto& [name, data] : entries) {
    if (name != "xl/workbook.xml") continue;
    const std::string chart = "<sheet name=\"图\" sheetId=\"9\" r:id=\"rId3\"/>";
    data.insert(data.find("<sheet name=\"其他\""), chart);
  }
  return make_zip(entries);
}

TEST(CarriedChartSheets, KeptInTheirPlaceWithTheSheetIndexesRight) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, chart_sheet_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  ASSERT_EQ(wb->sheet_count(), 2u);
  ASSERT_EQ(wb->chart_sheets.size(), 1u);
  EXPECT_EQ(wb->active_sheet().name(), "其他");
  wb->sheet(0).insert_rows(1, 1);
  wb->rename_sheet(wb->sheet(0), "分数");
  wb->add_sheet(&wb->sheet(0), "封面");
  wb->activate(*wb->find_sheet("其他"));

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string book = entry_data(entries, "xl/workbook.xml");
  auto at = [&](const std::string& s) { return book.find(s); };
  EXPECT_LT(at("name=\"封面\""), at("name=\"分数\""));
  EXPECT_LT(at("name=\"分数\""), at("name=\"图\""));
  EXPECT_LT(at("name=\"图\""), at("name=\"其他\""));
  EXPECT_NE(at("activeTab=\"3\""), std::string::npos);
  EXPECT_NE(at("localSheetId=\"3\""), std::string::npos);
  // A name local to the chart sheet stays with it, its reference moved and renamed.
  EXPECT_NE(at("<definedName name=\"系列\" localSheetId=\"2\" hidden=\"1\">分数!$B$2:$B$5"
               "</definedName>"),
            std::string::npos)
      << book;
  // The document's statistics count and name it after the worksheets.
  const std::string app_xml = entry_data(entries, "docProps/app.xml");
  EXPECT_NE(app_xml.find("<HeadingPairs><vt:vector size=\"6\" baseType=\"variant\"><vt:variant>"
                         "<vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>3</vt:i4>"
                         "</vt:variant><vt:variant><vt:lpstr>Charts</vt:lpstr></vt:variant>"
                         "<vt:variant><vt:i4>1</vt:i4></vt:variant>"),
            std::string::npos)
      << app_xml;
  EXPECT_NE(app_xml.find("<vt:vector size=\"5\" baseType=\"lpstr\"><vt:lpstr>封面</vt:lpstr>"
                         "<vt:lpstr>分数</vt:lpstr><vt:lpstr>其他</vt:lpstr><vt:lpstr>图</vt:lpstr>"
                         "<vt:lpstr>'其他'!Print_Area</vt:lpstr></vt:vector>"),
            std::string::npos)
      << app_xml;
  EXPECT_NE(entry_data(entries, "xl/charts/kept4_chart1.xml").find("分数!$B$2:$B$5"),
            std::string::npos);
  EXPECT_EQ(entry_data(entries, "xl/chartsheets/kept1_sheet.xml").find("tabSelected"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->active_sheet().name(), "其他");
  ASSERT_EQ(back->chart_sheets.size(), 1u);
  EXPECT_EQ(back->chart_sheets[0].name, "图");
  EXPECT_EQ(back->chart_sheets[0].after, back->sheet(1).id());
  ASSERT_EQ(back->chart_sheets[0].names.size(), 1u);
  EXPECT_EQ(back->chart_sheets[0].names[0].refers_to, "分数!$B$2:$B$5");
  ASSERT_EQ(back->defined_names.size(), 1u);
  EXPECT_EQ(back->defined_names[0].name, "_xlnm.Print_Area");
  EXPECT_EQ(back->defined_names[0].sheet, back->sheet(2).id());
  EXPECT_EQ(back->defined_names[0].refers_to, "'其他'!$A$1:$C$3");

  back->delete_sheet(back->sheet(1));  // the chart sheet keeps its place after 封面
  EXPECT_EQ(back->chart_sheets[0].after, back->sheet(0).id());
  // A worksheet that took its name since leaves it another.
  back->add_sheet(nullptr, "图");
  fileio::save_workbook(*back, out);
  EXPECT_NE(entry_data(unzip(out), "xl/workbook.xml").find("<sheet name=\"图 (2)\""),
            std::string::npos);
}

}  // namespace
