// Extension lists: validations naming other sheets read as the sheet's own; the
// entries the model does not read carried as written (with the namespaces they use),
// or reported where they cannot be.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Rect;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kX14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
const std::string kX15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
const std::string kXm = "http://schemas.microsoft.com/office/excel/2006/main";
const std::string kXr = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";

// A drop-down of class names kept on another sheet, as a spreadsheet program of
// 2010 and later writes it (an x14 validation), beside entries this program does not
// read: errors the user chose to ignore, a range others may edit, an add-in's binding
// (its `xr:uid` bound on the root, as that program writes it) and an unknown entry.
const std::string kValidation =
    "<ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" xmlns:x14=\"" + kX14 +
    "\"><x14:dataValidations count=\"1\" xmlns:xm=\"" + kXm +
    "\"><x14:dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" "
    "showErrorMessage=\"1\"><x14:formula1><xm:f>班级表!$A$1:$A$5</xm:f></x14:formula1>"
    "<xm:sqref>B2:B20</xm:sqref></x14:dataValidation></x14:dataValidations></ext>";
const std::string kIgnored =
    "<ext uri=\"{01252117-D84E-4E92-8308-4BE1C098FCBB}\" xmlns:x14=\"" + kX14 +
    "\"><x14:ignoredErrors xmlns:xm=\"" + kXm +
    "\"><x14:ignoredError numberStoredAsText=\"1\"><xm:sqref>A2:A20</xm:sqref>"
    "</x14:ignoredError></x14:ignoredErrors></ext>";
const std::string kProtected =
    "<ext uri=\"{FC87AEE6-9EDD-4A0A-B7FB-166176984837}\" xmlns:x14=\"" + kX14 +
    "\"><x14:protectedRanges><x14:protectedRange name=\"老师填写\" xr:uid=\"{5F1E}\">"
    "<xm:sqref xmlns:xm=\"" +
    kXm +
    "\">C2:C20</xm:sqref></x14:protectedRange>"
    "</x14:protectedRanges></ext>";
const std::string kUnknown =
    "<ext uri=\"{D2A8A0E3-1111-4B2C-9E5A-00000000000A}\" xmlns:u=\"urn:example:unknown\">"
    "<u:note text=\"第一次月考\">保留 &amp; 原样</u:note></ext>";

std::string sheet_with(const std::string& entries, const std::string& list = "extLst") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:xr=\"" +
         kXr +
         "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>3</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c></row>"
         "</sheetData><" +
         list + ">" + entries + "</" + list + "></worksheet>";
}

std::unique_ptr<engine::Workbook> read(engine::Application& app, const std::string& sheet) {
  PackageSpec spec;
  spec.sheets.push_back({"成绩", sheet, "", {}});
  spec.sheets.push_back({"班级表", sheet_xml(""), "", {}});
  return fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
}

std::string saved_sheet(engine::Workbook& wb, const TempDir& dir) {
  const std::string path = dir.path("out.xlsx");
  fileio::save_workbook(wb, path);
  return fileio::ZipReader::open_file(path)->read("xl/worksheets/sheet1.xml");
}

TEST(CarriedExtensions, ValidationsModelledOtherEntriesKeptInOrder) {
  engine::Application app;
  auto wb = read(app, sheet_with(kIgnored + kValidation + kProtected + kUnknown));
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.validations.size(), 1u);
  EXPECT_EQ(s.validations[0].kind, engine::ValidationKind::List);
  EXPECT_EQ(s.validations[0].formula1, "班级表!$A$1:$A$5");
  EXPECT_EQ(s.validations[0].ranges, (std::vector<Rect>{{2, 2, 20, 2}}));
  ASSERT_EQ(s.carried_extensions.size(), 3u);

  // As `scorvane set` saves: a cell typed, then the workbook written.
  s.set_input(2, 1, "5");
  TempDir dir;
  const std::string xml = saved_sheet(*wb, dir);
  // The validation is written where every reader finds it, naming the other sheet.
  EXPECT_NE(xml.find("<dataValidation type=\"list\" allowBlank=\"1\" showInputMessage=\"1\" "
                     "showErrorMessage=\"1\" sqref=\"B2:B20\"><formula1>班级表!$A$1:$A$5"
                     "</formula1></dataValidation>"),
            std::string::npos)
      << xml;
  // The others whole, in their order, each declaring what it uses (xr from the root).
  const auto ignored = xml.find("<x14:ignoredErrors");
  const auto protected_range = xml.find("<x14:protectedRange name=\"老师填写\" xr:uid=\"{5F1E}\">");
  const auto unknown = xml.find("<u:note text=\"第一次月考\">保留 &amp; 原样</u:note></ext>");
  ASSERT_NE(ignored, std::string::npos) << xml;
  ASSERT_NE(protected_range, std::string::npos) << xml;
  ASSERT_NE(unknown, std::string::npos) << xml;
  EXPECT_LT(ignored, protected_range);
  EXPECT_LT(protected_range, unknown);
  const auto protected_ext = xml.rfind("<ext ", protected_range);
  EXPECT_NE(xml.substr(protected_ext, protected_range - protected_ext).find("xmlns:xr=\"" + kXr),
            std::string::npos);
  EXPECT_NE(xml.find("</u:note></ext></extLst></worksheet>"), std::string::npos);

  const std::string path = dir.path("out.xlsx");
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).validations.size(), 1u);
  EXPECT_EQ(back->sheet(0).carried_extensions, s.carried_extensions);
  // A second save writes them once more, not twice.
  EXPECT_EQ(saved_sheet(*back, dir), xml);

  // Another program finds the drop-down and its list on the other sheet.
  const std::string printed = openpyxl_output(dir,
                                              "import sys, openpyxl\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1])['成绩']\n"
                                              "for v in ws.data_validations.dataValidation:\n"
                                              "    print(v.type, v.sqref, v.formula1)\n",
                                              path);
  EXPECT_EQ(printed, "list B2:B20 班级表!$A$1:$A$5\n");
}

TEST(CarriedExtensions, RowInsertMovesTheValidationAndAsksForEntriesWithRanges) {
  engine::Application app;
  {
    auto wb = read(app, sheet_with(kValidation + kUnknown));
    wb->sheet(0).sort({2, 1, 3, 1}, engine::SortSpec{{{1, engine::SortOrder::Ascending}}});
    wb->sheet(0).insert_rows(1, 1);
    // Nothing of the unknown entry names cells: it stays as it is.
    EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
    EXPECT_EQ(wb->sheet(0).validations[0].ranges, (std::vector<Rect>{{3, 2, 21, 2}}));
    wb->sheet(1).insert_rows(1, 2);  // the sheet the list names
    EXPECT_EQ(wb->sheet(0).validations[0].formula1, "班级表!$A$3:$A$7");
    TempDir dir;
    EXPECT_NE(saved_sheet(*wb, dir).find("<u:note text=\"第一次月考\">"), std::string::npos);
  }
  auto wb = read(app, sheet_with(kIgnored + kProtected));
  wb->sheet(0).sort({2, 1, 3, 1}, engine::SortSpec{{{1, engine::SortOrder::Ascending}}});
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  wb->sheet(1).insert_rows(1, 1);  // another sheet's rows
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  wb->sheet(0).delete_columns(2, 1);
  ASSERT_EQ(wb->unkept_features.size(), 1u);
  EXPECT_NE(wb->unkept_features[0].find("保留原样的内容（工作表“成绩”"), std::string::npos);
}

// For each kind of entry: kept without a question, or the save asks.
TEST(CarriedExtensions, WhatCannotBeCarriedIsReported) {
  const std::string custom_properties =
      "<ext uri=\"{7E03D99C-0000-4000-8000-0000000000C1}\" xmlns:x14=\"" + kX14 +
      "\"><x14:customProperties><x14:customPr name=\"学期\" r:id=\"rId3\"/>"
      "</x14:customProperties></ext>";
  struct Case {
    const char* what;
    std::string sheet;
    bool asks;
    std::size_t carried;
  };
  const Case cases[] = {
      {"read by the model only", sheet_with(kValidation), false, 0},
      {"unknown entry", sheet_with(kUnknown), false, 1},
      {"an entry naming the sheet's relationships", sheet_with(kUnknown + custom_properties), true,
       1},
      {"a list under a prefix", sheet_with(kUnknown, "x:extLst"), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Application app;
    std::string sheet = c.sheet;
    if (c.sheet.find("x:extLst") != std::string::npos)
      sheet.replace(sheet.find("<worksheet "), 11, "<worksheet xmlns:x=\"" + kMain + "\" ");
    auto wb = read(app, sheet);
    EXPECT_EQ(wb->sheet(0).carried_extensions.size(), c.carried);
    const bool asks = std::find(wb->unkept_features.begin(), wb->unkept_features.end(),
                                "扩展内容（工作表“成绩”）") != wb->unkept_features.end();
    EXPECT_EQ(asks, c.asks);
  }
}

// Children of the sheet the model does not read, as a spreadsheet program writes
// them: kept at their place in the part's order, or reported.
TEST(CarriedSheetElements, KeptInPlaceOrReported) {
  const std::string protected_ranges =
      "<protectedRanges><protectedRange sqref=\"C2:C20\" name=\"老师填写\"/></protectedRanges>";
  const std::string watches = "<cellWatches><cellWatch r=\"B3\"/></cellWatches>";
  const std::string ignored =
      "<ignoredErrors><ignoredError sqref=\"A2:A20\" numberStoredAsText=\"1\"/></ignoredErrors>";
  const std::string after_cells =
      "<sheetProtection sheet=\"0\"/>" + protected_ranges +
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/>" +
      watches + ignored + "<extLst>" + kUnknown + "</extLst>";
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩", sheet_xml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>", after_cells), "", {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  wb->sheet(0).set_input(3, 2, "8");

  TempDir dir;
  const std::string xml = saved_sheet(*wb, dir);
  const auto ranges = xml.find("<protectedRanges");
  const auto margins = xml.find("<pageMargins");
  const auto watch = xml.find("<cellWatches");
  const auto ignore = xml.find("<ignoredErrors");
  ASSERT_NE(ranges, std::string::npos) << xml;
  ASSERT_NE(watch, std::string::npos) << xml;
  ASSERT_NE(ignore, std::string::npos) << xml;
  EXPECT_LT(xml.find("</sheetData>"), ranges);
  EXPECT_LT(ranges, margins);
  EXPECT_LT(margins, watch);
  EXPECT_LT(watch, ignore);
  EXPECT_LT(ignore, xml.find("<extLst>"));
  EXPECT_NE(xml.find("<ignoredError sqref=\"A2:A20\" numberStoredAsText=\"1\"/></ignoredErrors>"),
            std::string::npos);
  auto back = fileio::read_xlsx(app, dir.path("out.xlsx"));
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).carried_elements, wb->sheet(0).carried_elements);
  EXPECT_EQ(saved_sheet(*back, dir), xml);  // once, not twice
  back->sheet(0).insert_rows(1, 1);         // their ranges cannot follow: the save asks
  EXPECT_EQ(back->unkept_features.size(), 1u);

  // Views saved by name, a sheet's own properties, pictures in the header: reported.
  for (const auto& [element, asks] : std::vector<std::pair<std::string, std::string>>{
           {"<customSheetViews><customSheetView guid=\"{0}\"/></customSheetViews>", "自定义视图"},
           {"<customProperties><customPr name=\"学期\" r:id=\"rId1\"/></customProperties>",
            "工作表的自定义属性"},
           {"<legacyDrawingHF r:id=\"rId1\"/>", "页眉页脚中的图片"}}) {
    PackageSpec one;
    one.sheets.push_back({"成绩", sheet_xml("", element), "", {}});
    auto lost = fileio::read_xlsx_data(app, make_package(one), "in.xlsx");
    EXPECT_EQ(lost->unkept_features, std::vector<std::string>{asks + "（工作表“成绩”）"});
  }
  // A part the sheet relates to that nothing reads; a printer's settings go on purpose.
  PackageSpec related;
  related.sheets.push_back({"成绩",
                            sheet_xml(""),
                            "",
                            {{"printerSettings", "../printerSettings/printerSettings1.bin"},
                             {"webExtensionBinding", "../bindings/binding1.xml"}}});
  related.extra_parts = {{"xl/printerSettings/printerSettings1.bin", "\x01"},
                         {"xl/bindings/binding1.xml", "<b/>"}};
  auto lost = fileio::read_xlsx_data(app, make_package(related), "in.xlsx");
  EXPECT_EQ(lost->unkept_features,
            std::vector<std::string>{"其他部件“xl/bindings/binding1.xml”（工作表“成绩”）"});
}

}  // namespace
