// Files laid out the way other programs write them: the reader must understand
// the variations of the format, not only what our writer produces.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "engine/application.hpp"
#include "engine/formula/ast.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::ErrorCode;
using engine::Value;

std::unique_ptr<engine::Workbook> load(engine::Application& app, const PackageSpec& spec) {
  return fileio::read_xlsx_data(app, make_package(spec), "test.xlsx");
}

bool has_unkept(const engine::Workbook& wb, const std::string& what) {
  for (const auto& u : wb.unkept_features)
    if (u == what) return true;
  return false;
}

TEST(Reader, CellValuesInEveryEncoding) {
  PackageSpec spec;
  spec.shared_strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\">"
      "<si><t>plain</t></si>"
      "<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r>"
      "<rPh sb=\"0\" eb=\"1\"><t>フリガナ</t></rPh></si>"
      "<si><t>line_x000D_\nbreak</t></si></sst>";
  // Prefixed elements, cells without references, every value type.
  spec.sheets.push_back(
      {"数据",
       "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
       "<x:c t=\"s\"><x:v>1</x:v></x:c><x:c t=\"s\"><x:v>2</x:v></x:c></x:row>"
       "<x:row><x:c t=\"inlineStr\"><x:is><x:r><x:t>内</x:t></x:r><x:r><x:t>联</x:t></x:r></x:is>"
       "</x:c><x:c t=\"b\"><x:v>1</x:v></x:c><x:c t=\"e\"><x:v>#DIV/0!</x:v></x:c>"
       "<x:c r=\"E2\"><x:v>1.5E-3</x:v></x:c><x:c r=\"F2\" t=\"d\"><x:v>2024-03-01T12:00:00</x:v>"
       "</x:c><x:c r=\"G2\" t=\"n\"><x:v></x:v></x:c></x:row></x:sheetData></x:worksheet>",
       "",
       {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.value(1, 1), Value("plain"));
  EXPECT_EQ(s.value(1, 2), Value("富 文本"));  // runs joined, phonetic text left out
  EXPECT_EQ(s.value(1, 3), Value("line\r\nbreak"));
  EXPECT_EQ(s.value(2, 1), Value("内联"));
  EXPECT_EQ(s.value(2, 2), Value::boolean(true));
  EXPECT_EQ(s.value(2, 3), Value::error(ErrorCode::Div0));
  EXPECT_EQ(s.value(2, 5), Value(0.0015));
  EXPECT_EQ(s.value(2, 6), Value(45352.5));
  EXPECT_TRUE(s.value(2, 7).is_empty());
  EXPECT_TRUE(wb->saved);
}

TEST(Reader, FormulasSharedArrayUnknownAndUnreadable) {
  PackageSpec spec;
  std::string rows =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2"
      "</f><v>2</v></c><c r=\"C1\"><f t=\"array\" ref=\"C1\">SUM(A1:A3)</f><v>6</v></c>"
      "<c r=\"D1\"><f>FOOBAR(1)</f><v>0</v></c><c r=\"E1\"><f>SUM(A1:A2</f><v>42</v></c>"
      "<c r=\"F1\"><f>_xlfn.IFERROR(A1,0)+后表!A1</f><v>8</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" "
      "si=\"0\"/><v>4</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" "
      "si=\"0\"/><v>6</v></c></row>";
  spec.sheets.push_back({"前表", sheet_xml(rows), "", {}});
  spec.sheets.push_back({"后表", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"), "", {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.formula_a1(3, 2), "=A3*2");
  EXPECT_EQ(s.value(3, 2), Value(6));
  EXPECT_EQ(s.formula_a1(1, 3), "=SUM(A1:A3)");
  EXPECT_EQ(s.value(1, 3), Value(6));
  EXPECT_TRUE(s.has_formula(1, 4));
  EXPECT_EQ(s.value(1, 4), Value(0));  // a function not computed here: the stored result
  // A formula the engine cannot read keeps its text and its cached result.
  EXPECT_EQ(s.formula_a1(1, 5), "=SUM(A1:A2");
  EXPECT_EQ(s.value(1, 5), Value(42));
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  // A reference to a sheet that comes later in the file.
  EXPECT_EQ(s.value(1, 6), Value(8));
}

// A function the engine does not have keeps the file's result: the formula as written,
// its stored value shown, dependents computed from it, a save writing both back.
TEST(Reader, UnknownFunctionsKeepTheStoredResult) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"表",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><f>_xlfn.LET(x,5,x*2)</f><v>10</v></c>"
                 "<c r=\"B1\"><f>A1+1</f><v>0</v></c>"
                 "<c r=\"C1\" t=\"str\"><f>_xlfn.TEXTBEFORE(\"a-b\",\"-\")</f><v>a</v></c>"
                 "<c r=\"D1\"><f>SUM(A1:C1)+FOOBAR()</f><v>7</v></c></row>"),
       "",
       {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.formula_a1(1, 1), "=LET(x,5,x*2)");
  EXPECT_EQ(s.value(1, 1), Value(10));
  EXPECT_EQ(s.value(1, 2), Value(11));
  EXPECT_EQ(s.value(1, 3), Value("a"));
  EXPECT_EQ(s.value(1, 4), Value(7));
  EXPECT_EQ(wb->uncomputed_functions(), (std::vector<std::string>{"FOOBAR", "LET", "TEXTBEFORE"}));
  EXPECT_TRUE(wb->unkept_features.empty());
  // Edits elsewhere do not disturb the kept results; a copied sheet keeps them too.
  s.set_value(5, 5, Value(1));
  s.insert_rows(1, 1);
  EXPECT_EQ(s.value(2, 1), Value(10));
  EXPECT_EQ(s.value(2, 2), Value(11));
  engine::Sheet& copy = wb->copy_sheet(s, nullptr);
  EXPECT_EQ(copy.value(2, 3), Value("a"));
  // Typed in, with no stored result, such a formula shows #NAME?.
  s.set_formula(9, 1, "=LET(y,1,y)");
  EXPECT_EQ(s.value(9, 1), Value::error(ErrorCode::Name));

  TempDir dir;
  fileio::save_workbook(*wb, dir.path("kept.xlsx"));
  std::string xml = entry_data(unzip(dir.path("kept.xlsx")), "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("_xlfn.LET(x,5,x*2)</f><v>10</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("_xlfn.TEXTBEFORE("), std::string::npos) << xml;
  auto back = fileio::read_xlsx(app, dir.path("kept.xlsx"));
  EXPECT_EQ(back->sheet(0).value(2, 1), Value(10));
  EXPECT_EQ(back->sheet(0).value(2, 4), Value(7));
}

// Array formulas entered over a range: every cell computes its element of the one
// array, structural edits keep them whole, and a save writes them back as one.
TEST(Reader, ArrayFormulasOverARangeRoundTrip) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"表",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>10</v></c>"
                 "<c r=\"C1\"><f t=\"array\" ref=\"C1:C3\">A1:A3*B1:B3</f><v>0</v></c>"
                 "<c r=\"D1\"><f t=\"array\" ref=\"D1\">SUM(A1:A3*B1:B3)</f><v>0</v></c>"
                 "<c r=\"E1\" t=\"str\"><f t=\"array\" ref=\"E1:F1\">{\"a\",\"b\"}</f><v>a</v></c>"
                 "<c r=\"F1\" t=\"str\"><v>b</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>20</v></c>"
                 "<c r=\"C2\"><v>0</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><v>30</v></c>"
                 "<c r=\"C3\"><v>0</v></c></row>"),
       "",
       {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  auto expect_computed = [](engine::Sheet& sheet, std::int32_t top) {
    EXPECT_EQ(sheet.value(top, 3), Value(10));
    EXPECT_EQ(sheet.value(top + 1, 3), Value(40));
    EXPECT_EQ(sheet.value(top + 2, 3), Value(90));
    EXPECT_EQ(sheet.value(top, 4), Value(140));
    EXPECT_EQ(sheet.value(top, 6), Value("b"));
    EXPECT_EQ(sheet.formula_a1(top + 2, 3),
              "=A" + std::to_string(top) + ":A" + std::to_string(top + 2) + "*B" +
                  std::to_string(top) + ":B" + std::to_string(top + 2));
  };
  expect_computed(s, 1);
  s.set_value(2, 1, Value(5));
  EXPECT_EQ(s.value(2, 3), Value(100));
  s.set_value(2, 1, Value(2));
  s.insert_rows(1, 2);
  expect_computed(s, 3);

  TempDir dir;
  fileio::save_workbook(*wb, dir.path("array.xlsx"));
  std::string xml = entry_data(unzip(dir.path("array.xlsx")), "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<f t=\"array\" ref=\"C3:C5\">A3:A5*B3:B5</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f t=\"array\" ref=\"E3:F3\">"), std::string::npos) << xml;
  auto back = fileio::read_xlsx(app, dir.path("array.xlsx"));
  expect_computed(back->sheet(0), 3);
  // The same written row by row, as a large sheet is.
  fileio::prepare_xlsx(*wb, dir.path("rows.xlsx"), fileio::LinkAtPath::Follow, 0777,
                       fileio::CellStorage::RowByRow)
      ->finish();
  expect_computed(fileio::read_xlsx(app, dir.path("rows.xlsx"))->sheet(0), 3);
}

// A workbook counting dates from 1904: the date functions and formats count from
// 1904-01-01, and a save keeps the date system.
TEST(Reader, The1904DateSystemIsKept) {
  PackageSpec spec;
  spec.book_views = "<workbookPr date1904=\"1\"/>";
  spec.sheets.push_back(
      {"表",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>0</v></c><c r=\"B1\"><f>DATE(2024,3,1)</f></c>"
                 "<c r=\"C1\"><f>YEAR(A1)&amp;\"/\"&amp;WEEKDAY(A1)</f></c>"
                 "<c r=\"D1\"><f>TEXT(B1,\"yyyy年m月d日\")</f></c>"
                 "<c r=\"E1\"><f>EDATE(B1,1)-B1</f></c><c r=\"F1\"><f>DATE(1903,1,1)</f></c>"
                 "<c r=\"G1\" t=\"d\"><v>2024-03-01T12:00:00</v></c></row>"),
       "",
       {}});
  engine::Application app;
  auto wb = load(app, spec);
  EXPECT_TRUE(wb->date1904);
  EXPECT_TRUE(wb->unkept_features.empty());
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.value(1, 2), Value(45352 - 1462));
  EXPECT_EQ(s.value(1, 3), Value("1904/6"));  // 1904-01-01 was a Friday
  EXPECT_EQ(s.value(1, 4), Value("2024年3月1日"));
  EXPECT_EQ(s.value(1, 5), Value(31));
  EXPECT_EQ(s.value(1, 6), Value::error(ErrorCode::Num));
  EXPECT_EQ(s.value(1, 7), Value(45352 - 1462 + 0.5));  // a date written as text
  TempDir dir;
  fileio::save_workbook(*wb, dir.path("1904.xlsx"));
  std::string xml = entry_data(unzip(dir.path("1904.xlsx")), "xl/workbook.xml");
  EXPECT_NE(xml.find("date1904=\"1\""), std::string::npos) << xml;
  auto back = fileio::read_xlsx(app, dir.path("1904.xlsx"));
  EXPECT_TRUE(back->date1904);
  EXPECT_EQ(back->sheet(0).value(1, 4), Value("2024年3月1日"));
}

// Defined names stand where references and values may: the sheet's own name before
// the workbook's; a name the workbook does not define keeps the stored result.
TEST(Reader, DefinedNamesAreComputed) {
  PackageSpec spec;
  spec.workbook_extra =
      "<definedNames><definedName name=\"分数\">表!$A$1:$A$3</definedName>"
      "<definedName name=\"税率\">0.1</definedName>"
      "<definedName name=\"税率\" localSheetId=\"1\">0.2</definedName>"
      "<definedName name=\"两倍\">分数*2</definedName></definedNames>";
  spec.sheets.push_back(
      {"表",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>SUM(分数)</f></c>"
                 "<c r=\"C1\"><f>税率*10</f></c><c r=\"D1\"><f>SUM(两倍)</f></c>"
                 "<c r=\"E1\"><f>未定义+1</f><v>5</v></c>"
                 "<c r=\"F1\"><f>SUM(INDIRECT(\"分数\"))</f></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"),
       "",
       {}});
  spec.sheets.push_back(
      {"乙", sheet_xml("<row r=\"1\"><c r=\"A1\"><f>税率*10+MAX(分数)</f></c></row>"), "", {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.value(1, 2), Value(6));
  EXPECT_EQ(s.value(1, 3), Value(1));
  EXPECT_EQ(s.value(1, 4), Value(12));
  EXPECT_EQ(s.value(1, 5), Value(5));
  EXPECT_EQ(s.formula_a1(1, 5), "=未定义+1");
  EXPECT_EQ(s.value(1, 6), Value(6));
  EXPECT_EQ(wb->sheet(1).value(1, 1), Value(5));  // the sheet's own 税率
  s.set_value(2, 1, Value(20));
  EXPECT_EQ(s.value(1, 2), Value(24));
}

// Formulas of one shape (filled down, spelled out cell by cell or stored as one shared
// formula) are one parsed tree; a file with more formulas than a read may hold is refused.
TEST(Reader, FormulasOfOneShapeShareATreeWithinLimits) {
  PackageSpec spec;
  std::string rows;
  for (int r = 1; r <= 4; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
            "\"><f>A" + n + "*2+$A$1</f></c><c r=\"C" + n + "\"><f>A" + n + "*3</f></c>" +
            (r == 1 ? "<c r=\"D1\"><f t=\"shared\" ref=\"D1:D4\" si=\"0\">C1*2+$A$1</f></c>"
                    : "<c r=\"D" + n + "\"><f t=\"shared\" si=\"0\"/></c>") +
            "</row>";
  }
  spec.sheets.push_back({"甲", sheet_xml(rows), "", {}});
  spec.sheets.push_back({"乙", sheet_xml(rows), "", {}});
  engine::Application app;
  auto wb = load(app, spec);
  const engine::Sheet& a = wb->sheet(0);
  const engine::Sheet& b = wb->sheet(1);
  EXPECT_EQ(a.formula(4, 2), a.formula(1, 2));
  EXPECT_EQ(a.formula(3, 4), a.formula(1, 2));
  EXPECT_EQ(b.formula(2, 2), a.formula(1, 2));
  EXPECT_NE(a.formula(1, 3), a.formula(1, 2));
  EXPECT_EQ(a.formula_a1(4, 2), "=A4*2+$A$1");
  EXPECT_EQ(a.value(4, 4), Value(25));
  EXPECT_EQ(b.value(3, 3), Value(9));

  // 24 formula cells of 2 shapes: within 24 cells and 2 shapes' parts, not within 23 cells
  // or within the parts of one shape.
  const std::size_t parts = a.formula(1, 2)->nodes.size() + a.formula(1, 3)->nodes.size();
  for (const auto& [cells, nodes, opens] : std::vector<std::tuple<std::size_t, std::size_t, bool>>{
           {24, parts, true}, {23, parts, false}, {24, parts - 1, false}}) {
    fileio::ReadLimits limits;
    limits.formulas = {cells, nodes};
    if (opens) {
      EXPECT_NO_THROW(fileio::read_xlsx_data(app, make_package(spec), "test.xlsx", limits));
    } else {
      try {
        fileio::read_xlsx_data(app, make_package(spec), "test.xlsx", limits);
        ADD_FAILURE() << "opened past the limits " << cells << ", " << nodes;
      } catch (const engine::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("不是有效"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("公式太多"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("test.xlsx"), std::string::npos) << e.what();
      }
    }
  }
}

TEST(Reader, StylesByIdThemeAndPalette) {
  PackageSpec spec;
  spec.styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0&quot;分&quot;\"/></numFmts>"
      "<fonts count=\"3\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"宋体\"/></font>"
      "<font><b/><i val=\"0\"/><u val=\"double\"/><sz val=\"16\"/><color theme=\"4\" "
      "tint=\"-0.5\"/>"
      "<name val=\"黑体\"/><vertAlign val=\"subscript\"/></font>"
      "<font><strike/><sz val=\"9\"/><color indexed=\"10\"/><name val=\"Arial\"/></font></fonts>"
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor "
      "rgb=\"FF92D050\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
      "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
      "<border diagonalDown=\"1\"><left style=\"thin\"><color rgb=\"FFFF0000\"/></left>"
      "<right style=\"mediumDashed\"/><top style=\"hair\"/><bottom style=\"double\"><color "
      "auto=\"1\"/></bottom><diagonal style=\"thick\"/></border></borders>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "<xf numFmtId=\"10\" fontId=\"1\" fillId=\"2\" borderId=\"1\" applyAlignment=\"1\">"
      "<alignment horizontal=\"centerContinuous\" vertical=\"center\" wrapText=\"1\" "
      "textRotation=\"135\" indent=\"3\"/><protection locked=\"0\" hidden=\"1\"/></xf>"
      "<xf numFmtId=\"170\" fontId=\"2\" fillId=\"0\" borderId=\"0\"/>"
      "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellXfs></styleSheet>";
  spec.sheets.push_back(
      {"S",
       sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0.5</v></c><c r=\"B1\" s=\"2\"><v>1</v></c>"
                 "<c r=\"C1\" s=\"3\"><v>45000</v></c><c r=\"D1\"><v>1</v></c></row>"),
       "",
       {}});
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  const engine::Style& a = s.style(1, 1);
  EXPECT_EQ(a.number_format, "0.00%");
  EXPECT_EQ(a.font.name, "黑体");
  EXPECT_EQ(a.font.size, 16);
  EXPECT_TRUE(a.font.bold);
  EXPECT_FALSE(a.font.italic);
  EXPECT_EQ(a.font.underline, engine::Underline::Double);
  EXPECT_TRUE(a.font.subscript);
  EXPECT_EQ(a.font.color, engine::Color::from_rgb(0x203864));  // accent1 darkened by half
  EXPECT_EQ(a.fill, (engine::Fill{true, engine::Color::from_rgb(0x92D050)}));
  EXPECT_EQ(a.borders.left,
            (engine::Border{engine::LineStyle::Continuous, engine::BorderWeight::Thin,
                            engine::Color::from_rgb(0xFF0000)}));
  EXPECT_EQ(a.borders.right.line, engine::LineStyle::Dash);
  EXPECT_EQ(a.borders.right.weight, engine::BorderWeight::Medium);
  EXPECT_EQ(a.borders.top.weight, engine::BorderWeight::Hairline);
  EXPECT_EQ(a.borders.bottom.line, engine::LineStyle::Double);
  EXPECT_TRUE(a.borders.bottom.color.automatic);
  EXPECT_EQ(a.borders.diagonal_down.weight, engine::BorderWeight::Thick);
  EXPECT_EQ(a.borders.diagonal_up.line, engine::LineStyle::None);
  EXPECT_EQ(a.alignment.horizontal, engine::HAlign::CenterAcrossSelection);
  EXPECT_EQ(a.alignment.vertical, engine::VAlign::Center);
  EXPECT_TRUE(a.alignment.wrap);
  EXPECT_EQ(a.alignment.rotation, -45);
  EXPECT_EQ(a.alignment.indent, 3);
  EXPECT_FALSE(a.locked);
  EXPECT_TRUE(a.hidden);
  const engine::Style& b = s.style(1, 2);
  EXPECT_EQ(b.number_format, "0.0\"分\"");
  EXPECT_EQ(b.font.color, engine::Color::from_rgb(0xFF0000));  // legacy palette
  EXPECT_TRUE(b.font.strikethrough);
  EXPECT_FALSE(b.fill.solid);
  EXPECT_EQ(s.style(1, 3).number_format, "yyyy/m/d");
  // Default font colour is automatic.
  EXPECT_TRUE(s.style(1, 4).font.color.automatic);
  EXPECT_EQ(s.style(1, 4).font.name, "宋体");
}

TEST(Reader, SheetStatesViewsPageSetupProtectionAndNames) {
  PackageSpec spec;
  spec.book_views = "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
  std::uint16_t hash = engine::legacy_password_hash("abc");
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", hash);
  std::string after =
      std::string("<sheetProtection password=\"") + hex +
      "\" sheet=\"1\" objects=\"1\" scenarios=\"1\"/>"
      "<mergeCells count=\"1\"><mergeCell ref=\"A5:C6\"/></mergeCells>"
      "<printOptions horizontalCentered=\"1\" gridLines=\"1\"/>"
      "<pageMargins left=\"0.25\" right=\"0.5\" top=\"1\" bottom=\"0.75\" "
      "header=\"0.3\" footer=\"0.2\"/>"
      "<pageSetup paperSize=\"8\" orientation=\"landscape\" scale=\"85\"/>"
      "<headerFooter><oddHeader>&amp;C&amp;\"宋体,加粗\"标题&amp;R&amp;D</oddHeader>"
      "<oddFooter>第 &amp;P 页&amp;L左 &amp;&amp; 侧</oddFooter></headerFooter>";
  std::string before =
      "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane xSplit=\"1\" "
      "ySplit=\"1\" topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"
      "<selection pane=\"topRight\" activeCell=\"B1\" sqref=\"B1\"/>"
      "<selection pane=\"bottomRight\" activeCell=\"D4\" sqref=\"A1 C3:E6\"/></sheetView>"
      "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"3\" "
      "width=\"13.7109375\" customWidth=\"1\"/></cols>";
  spec.sheets.push_back({"甲",
                         sheet_xml("<row r=\"2\" ht=\"30\" customHeight=\"1\"><c r=\"A2\"><v>1"
                                   "</v></c></row>",
                                   after, before),
                         "hidden",
                         {}});
  spec.sheets.push_back({"乙", sheet_xml(""), "", {}});
  spec.sheets.push_back({"丙", sheet_xml(""), "veryHidden", {}});
  spec.workbook_extra =
      "<definedNames><definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">甲!$A:$B,甲!$1:$3"
      "</definedName><definedName name=\"总分\">乙!$A$1:$A$9</definedName>"
      "<definedName name=\"局部\" localSheetId=\"2\">丙!$B$2</definedName>"
      "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
      "hidden=\"1\">甲!$A$1</definedName>"
      "</definedNames>";
  engine::Application app;
  auto wb = load(app, spec);
  EXPECT_EQ(wb->active_sheet().name(), "乙");
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.visibility, engine::Visibility::Hidden);
  EXPECT_EQ(wb->sheet(2).visibility, engine::Visibility::VeryHidden);
  EXPECT_EQ(s.active_cell, (engine::CellPos{4, 4}));
  EXPECT_EQ(s.selection, (engine::Rect{3, 3, 6, 5}));
  EXPECT_DOUBLE_EQ(s.default_row_height, 15);
  EXPECT_DOUBLE_EQ(s.row_height(2), 30);
  EXPECT_DOUBLE_EQ(s.column_width(3), 13);
  EXPECT_FALSE(s.has_column_width(4));
  EXPECT_EQ(s.merged_areas(), std::vector<engine::Rect>{(engine::Rect{5, 1, 6, 3})});
  const engine::PageSetup& ps = s.page_setup;
  EXPECT_EQ(ps.paper_size, 8);
  EXPECT_EQ(ps.orientation, engine::Orientation::Landscape);
  EXPECT_EQ(ps.zoom, 85);
  EXPECT_DOUBLE_EQ(ps.left_margin, 18);
  EXPECT_DOUBLE_EQ(ps.header_margin, 0.3 * 72);
  EXPECT_TRUE(ps.center_horizontally);
  EXPECT_FALSE(ps.center_vertically);
  EXPECT_TRUE(ps.print_gridlines);
  EXPECT_EQ(ps.center_header, "&\"宋体,加粗\"标题");
  EXPECT_EQ(ps.right_header, "&D");
  EXPECT_EQ(ps.center_footer, "第 &P 页");
  EXPECT_EQ(ps.left_footer, "左 && 侧");
  EXPECT_EQ(ps.print_title_rows, "$1:$3");
  EXPECT_EQ(ps.print_title_columns, "$A:$B");
  // Built-in names other than print titles are kept as written, flags and all.
  EXPECT_EQ(wb->defined_names,
            (std::vector<engine::DefinedName>{
                {"总分", engine::kNoSheet, "乙!$A$1:$A$9", {}},
                {"局部", wb->sheet(2).id(), "丙!$B$2", {}},
                {"_xlnm._FilterDatabase", s.id(), "甲!$A$1", {{"hidden", "1"}}}}));
  ASSERT_TRUE(s.protection().on);
  EXPECT_TRUE(s.protection().drawing_objects);
  EXPECT_TRUE(s.protection().scenarios);
  EXPECT_THROW(s.set_value(1, 1, Value(1)), engine::Error);
  EXPECT_THROW(s.unprotect("wrong"), engine::Error);
  s.unprotect("abc");
  EXPECT_FALSE(s.protection().on);
  EXPECT_EQ(s.view.pane, engine::PaneState::Frozen);
  EXPECT_EQ(s.view.x_split, 1);
  EXPECT_EQ(s.view.y_split, 1);
  EXPECT_EQ(s.view.top_left, (engine::CellPos{2, 2}));
  EXPECT_EQ(s.view.active_pane, "bottomRight");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
}

TEST(Reader, CommentsButtonsBackgroundAndUnkeptFeatures) {
  PackageSpec spec;
  std::string after =
      "<drawing r:id=\"rId3\"/><legacyDrawing r:id=\"rId2\"/><picture "
      "r:id=\"rId4\"/>"
      "<mc:AlternateContent "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"x14\"><controls><control shapeId=\"1026\" r:id=\"rId9\" "
      "name=\"btnMake\"/></controls></mc:Choice></mc:AlternateContent>";
  spec.sheets.push_back({"设置",
                         sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", after),
                         "",
                         {{"comments", "../comments1.xml"},
                          {"vmlDrawing", "../drawings/vmlDrawing1.vml"},
                          {"drawing", "../drawings/drawing1.xml"},
                          {"image", "../media/bg.jpg"}}});
  spec.extra_workbook_rels = {{"vbaProject", "vbaProject.bin"}};
  spec.extra_parts = {
      {"xl/comments1.xml",
       "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
       "<author>张老师</author><author>李老师</author></authors><commentList>"
       "<comment ref=\"B3\" authorId=\"1\"><text><r><rPr><b/></rPr><t>李老师:</t></r><r><t "
       "xml:space=\"preserve\">\n请核对</t></r></text></comment></commentList></comments>"},
      {"xl/drawings/vmlDrawing1.vml",
       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:"
       "office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
       "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\" style=\"position:absolute\">"
       "<v:textbox><div><font face=\"宋体\">生成</font><font>报表</font></div></v:textbox>"
       "<x:ClientData ObjectType=\"Button\"><x:FmlaMacro>[0]!MakeReport</x:FmlaMacro>"
       "</x:ClientData></v:shape>"
       "<v:shape id=\"_x0000_s1026\" style=\"position:absolute;visibility:hidden\"><v:textbox>"
       "<div>清除</div></v:textbox><x:ClientData ObjectType=\"Button\"><x:FmlaMacro>Clear"
       "</x:FmlaMacro></x:ClientData></v:shape>"
       "<v:shape id=\"_x0000_s1027\" style=\"position:absolute;margin-left:80pt;width:108pt;"
       "height:59.25pt;visibility:visible\"><x:ClientData ObjectType=\"Note\"><x:Row>2</x:Row>"
       "<x:Column>1</x:Column><x:Visible/></x:ClientData></v:shape>"
       "<v:shape id=\"_x0000_s1028\"><x:ClientData ObjectType=\"Checkbox\"/></v:shape></xml>"},
      {"xl/drawings/drawing1.xml", "<wsDr/>"},
      {"xl/drawings/_rels/drawing1.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
       "relationships/image\" Target=\"../media/image1.png\"/></Relationships>"},
      {"xl/media/bg.jpg", "JPEGDATA"},
      {"xl/vbaProject.bin", "VBA"}};
  engine::Application app;
  auto wb = load(app, spec);
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.comments().size(), 1u);
  engine::Comment note{"李老师:\n请核对", "李老师", {{"<b/>", "李老师:"}, {"", "\n请核对"}}};
  note.visible = true;  // the drawing shows it, in a box of its own size
  note.width = 108;
  note.height = 59.25;
  EXPECT_EQ(s.comments().at({3, 2}), note);
  EXPECT_EQ(s.buttons,
            (std::vector<engine::CommandButton>{{"Button 1", "生成报表", "MakeReport", true},
                                                {"btnMake", "清除", "Clear", false}}));
  EXPECT_EQ(s.background_image, "JPEGDATA");
  EXPECT_EQ(s.background_image_type, "jpeg");
  // The drawing is carried (tests/fileio/carried_drawing_test.cpp); the check box and
  // the macros are not.
  EXPECT_FALSE(has_unkept(*wb, "图片（工作表“设置”）"));
  for (const char* what : {"窗体控件（工作表“设置”）", "宏（VBA 工程）"})
    EXPECT_TRUE(has_unkept(*wb, what)) << what;
}

TEST(Reader, ValidationAndConditionalFormatsOfOtherProgramsAreKept) {
  PackageSpec spec;
  spec.styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"164\" "
      "fontId=\"0\"/></cellXfs><dxfs count=\"1\"><dxf><font><b/><color rgb=\"FF9C0006\"/>"
      "</font><numFmt numFmtId=\"164\" formatCode=\"0%\"/><fill><patternFill><bgColor "
      "rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs></styleSheet>";
  std::string before =
      "<conditionalFormatting sqref=\"B2:B5 D2:D5\"><cfRule type=\"cellIs\" dxfId=\"0\" "
      "priority=\"2\" operator=\"lessThan\"><formula>60</formula></cfRule></conditionalFormatting>"
      "<conditionalFormatting sqref=\"C2:C9\"><cfRule type=\"top10\" dxfId=\"0\" priority=\"3\" "
      "rank=\"3\" bottom=\"1\"/><cfRule type=\"dataBar\" priority=\"1\"><dataBar><cfvo "
      "type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext "
      "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\"><x14:id>{0001}</x14:id></ext></extLst>"
      "</cfRule></conditionalFormatting>";
  std::string after =
      "<dataValidations count=\"2\"><dataValidation type=\"list\" allowBlank=\"1\" "
      "showErrorMessage=\"1\" errorTitle=\"错误\" error=\"只能填&quot;是&quot;或否\" "
      "sqref=\"C2:C5\">"
      "<formula1>\"是,否\"</formula1></dataValidation><dataValidation type=\"whole\" "
      "operator=\"notBetween\" sqref=\"E2\"><formula1>0</formula1><formula2>100</formula2>"
      "</dataValidation></dataValidations><extLst><ext "
      "uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
      "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
      "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"><x14:dataValidations>"
      "<x14:dataValidation type=\"list\" allowBlank=\"1\"><x14:formula1><xm:f>名单!$A$1:$A$3"
      "</xm:f></x14:formula1><xm:sqref>F2:F9</xm:sqref></x14:dataValidation>"
      "</x14:dataValidations></ext></extLst>";
  // The sheet data sits between the formats and the validations, as the format orders them.
  std::string xml =
      sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", before + after);
  spec.sheets.push_back({"成绩", xml, "", {}});
  spec.sheets.push_back({"名单", sheet_xml(""), "", {}});
  engine::Application app;
  auto wb = load(app, spec);
  const engine::Sheet& s = wb->sheet(0);
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  ASSERT_EQ(s.conditional_formats.size(), 2u);
  const std::vector<engine::ConditionalRule>& other = s.conditional_formats[1].rules;
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0].kind, engine::ConditionKind::Other);
  EXPECT_EQ(other[0].type, "top10");
  EXPECT_EQ(other[0].attributes,
            (std::vector<std::pair<std::string, std::string>>{{"rank", "3"}, {"bottom", "1"}}));
  EXPECT_TRUE(other[0].has_format);
  EXPECT_EQ(other[1].type, "dataBar");
  EXPECT_FALSE(other[1].has_format);
  EXPECT_EQ(other[1].body,
            "<dataBar><cfvo type=\"min\"></cfvo><cfvo type=\"max\"></cfvo><color "
            "rgb=\"FF638EC6\"></color></dataBar>")
      << "the extension reference goes";
  const engine::ConditionalFormat& cf = s.conditional_formats[0];
  EXPECT_EQ(cf.ranges, (std::vector<engine::Rect>{{2, 2, 5, 2}, {2, 4, 5, 4}}));
  ASSERT_EQ(cf.rules.size(), 1u);
  EXPECT_EQ(cf.rules[0].op, engine::Comparison::Less);
  EXPECT_EQ(cf.rules[0].formulas, std::vector<std::string>{"60"});
  EXPECT_EQ(cf.rules[0].format.bold, true);
  EXPECT_EQ(cf.rules[0].format.font_color, engine::Color::from_rgb(0x9C0006));
  EXPECT_EQ(cf.rules[0].format.fill_color, engine::Color::from_rgb(0xFFC7CE));
  EXPECT_EQ(cf.rules[0].format.number_format, "0%");
  EXPECT_EQ(s.style(1, 1).number_format, "0.0") << "a difference format's numFmt stays its own";

  ASSERT_EQ(s.validations.size(), 3u);
  const engine::DataValidation& list = s.validations[0];
  EXPECT_EQ(list.kind, engine::ValidationKind::List);
  EXPECT_EQ(list.formula1, "\"是,否\"");
  EXPECT_EQ(list.error_message, "只能填\"是\"或否");
  EXPECT_TRUE(list.allow_blank && list.show_error && list.in_cell_dropdown);
  EXPECT_FALSE(list.show_input);
  const engine::DataValidation& whole = s.validations[1];
  EXPECT_EQ(whole.op, engine::Comparison::NotBetween);
  EXPECT_EQ(whole.formula2, "100");
  EXPECT_FALSE(whole.allow_blank);
  EXPECT_EQ(s.validations[2].formula1, "名单!$A$1:$A$3");
  EXPECT_EQ(s.validations[2].ranges, (std::vector<engine::Rect>{{2, 6, 9, 6}}));
}

TEST(Reader, OpenWorkbookAdoptsAndNamesTheFile) {
  TempDir dir;
  std::string path = dir.path("成绩.xlsx");
  PackageSpec spec;
  spec.sheets.push_back({"S", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"), "", {}});
  write_file(path, make_package(spec));
  engine::Application app;
  engine::Workbook& wb = fileio::open_workbook(app, path);
  EXPECT_EQ(app.active_workbook(), &wb);
  EXPECT_EQ(wb.name(), "成绩.xlsx");
  EXPECT_EQ(wb.full_name(), path);
  EXPECT_EQ(wb.sheet(0).value(1, 1), Value(5));
}

TEST(Reader, DamageOtherProgramsRepairIsRepairedAndTold) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"S",
       sheet_xml("<row r=\"1\" ht=\"500\" customHeight=\"1\">"
                 "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>7</v></c>"
                 "<c r=\"C1\" t=\"s\"><v>9</v></c></row>"
                 "<row r=\"0\"><c r=\"A0\"><v>5</v></c><c><v>6</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B0\"><v>3</v></c></row>"),
       "",
       {}});
  spec.shared_strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>张三</t></si></sst>";
  // A macro sheet whose part is missing (rId3), and a dialog sheet without a relationship.
  spec.extra_workbook_rels = {{"xlMacrosheet", "macrosheets/sheet1.xml"}};
  auto entries = package_entries(spec);
  for (auto& [name, data] : entries)
    if (name == "xl/workbook.xml")
      data.replace(data.find("</sheets>"), 0,
                   "<sheet name=\"宏1\" sheetId=\"2\" r:id=\"rId3\"/>"
                   "<sheet name=\"对话框1\" sheetId=\"3\" r:id=\"rId9\"/>");
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_zip(entries), "修.xlsx");
  ASSERT_EQ(wb->sheet_count(), 1u);
  const engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.row_height(1), 409);
  EXPECT_EQ(s.value(1, 1).text(), "张三");
  EXPECT_TRUE(s.value(1, 2).is_empty());
  EXPECT_EQ(s.value(2, 1).number(), 2);
  EXPECT_TRUE(s.value(2, 2).is_empty()) << "B0 is not B2";
  EXPECT_EQ(s.used_range().bottom, 2);
  EXPECT_EQ(wb->repairs,
            (std::vector<std::string>{
                "工作表“对话框1”缺少关系 rId9，没有读入",
                "工作表“S”：1 行的行高超过 409 磅，按 409 磅读入",
                "工作表“S”：第 0 行（不存在的行）的 3 个单元格没有读入",
                "工作表“S”：2 个单元格的共享字符串序号超出字符串表（第一个是 B1），按空白读入"}));
  EXPECT_NE(
      std::find(wb->unkept_features.begin(), wb->unkept_features.end(), "宏表或对话框工作表“宏1”"),
      wb->unkept_features.end());
}

}  // namespace
