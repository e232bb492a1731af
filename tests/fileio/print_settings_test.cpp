// Printing choices, sheet properties, the file's theme and phonetic guides: what a
// save keeps of them.

#include <gtest/gtest.h>

#include <cstdlib>

#include <fmt/format.h>

#include "engine/application.hpp"
#include "engine/sheet.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

// A sheet as a spreadsheet program writes one with its page set-up dialog's choices
// made: page order, first page number, black and white, draft, comments at the end,
// errors as dashes, row and column headings, a different first page and even pages;
// grouped rows summed above, a code name, a filter hiding rows.
PackageSpec print_package() {
  PackageSpec spec;
  std::string rows;
  for (int r = 1; r <= 4; ++r)
    rows += fmt::format("<row r=\"{0}\"{1}><c r=\"A{0}\"><v>{0}</v></c></row>", r,
                        r == 3 ? " hidden=\"1\"" : "");
  std::string xml = sheet_xml(
      rows,
      "<autoFilter ref=\"A1:A4\"><filterColumn colId=\"0\"><filters><filter val=\"2\"/>"
      "<filter val=\"4\"/></filters></filterColumn></autoFilter>"
      "<printOptions headings=\"1\"/>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/>"
      "<pageSetup paperSize=\"9\" pageOrder=\"overThenDown\" firstPageNumber=\"5\" "
      "useFirstPageNumber=\"1\" blackAndWhite=\"1\" draft=\"1\" cellComments=\"atEnd\" "
      "errors=\"dash\" orientation=\"portrait\"/>"
      "<headerFooter differentOddEven=\"1\" differentFirst=\"1\" scaleWithDoc=\"0\">"
      "<oddHeader>&amp;C成绩单</oddHeader><oddFooter>&amp;C第 &amp;P 页</oddFooter>"
      "<evenHeader>&amp;L偶数页</evenHeader><evenFooter>&amp;R&amp;P</evenFooter>"
      "<firstHeader>&amp;C封面</firstHeader><firstFooter>&amp;C首页页脚</firstFooter>"
      "</headerFooter>");
  const std::string root = "<worksheet ";
  const auto at = xml.find('>', xml.find(root)) + 1;
  xml.insert(at,
             "<sheetPr codeName=\"Sheet7\" filterMode=\"1\"><outlinePr summaryBelow=\"0\" "
             "summaryRight=\"0\"/></sheetPr>");
  spec.sheets.push_back({"成绩", xml, "", {}});
  return spec;
}

void expect_print_settings(const engine::Sheet& s, const std::string& code_name) {
  SCOPED_TRACE(s.name());
  const engine::PageSetup& p = s.page_setup;
  EXPECT_EQ(p.first_page_number, 5);
  EXPECT_TRUE(p.over_then_down);
  EXPECT_TRUE(p.black_and_white);
  EXPECT_TRUE(p.draft);
  EXPECT_TRUE(p.print_headings);
  EXPECT_EQ(p.cell_comments, "atEnd");
  EXPECT_EQ(p.print_errors, "dash");
  EXPECT_TRUE(p.different_odd_even);
  EXPECT_TRUE(p.different_first);
  EXPECT_FALSE(p.header_scale_with_doc);
  EXPECT_TRUE(p.header_align_with_margins);
  EXPECT_EQ(p.center_header, "成绩单");
  EXPECT_EQ(p.center_footer, "第 &P 页");
  EXPECT_EQ(p.even_header, "&L偶数页");
  EXPECT_EQ(p.even_footer, "&R&P");
  EXPECT_EQ(p.first_header, "&C封面");
  EXPECT_EQ(p.first_footer, "&C首页页脚");
  EXPECT_FALSE(s.properties.summary_below);
  EXPECT_FALSE(s.properties.summary_right);
  EXPECT_EQ(s.properties.code_name, code_name);
  EXPECT_TRUE(s.properties.filter_mode);
}

TEST(PrintSettings, KeptThroughARowInsertASheetCopyAndASave) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(print_package()), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  expect_print_settings(wb->sheet(0), "Sheet7");
  wb->sheet(0).insert_rows(2, 1);
  wb->copy_sheet(wb->sheet(0), nullptr);  // a code name names one sheet: the copy has none

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  ASSERT_EQ(back->sheet_count(), 2u);
  expect_print_settings(back->sheet(0), "Sheet7");
  expect_print_settings(back->sheet(1), "");

  // Another reader finds them where the format puts them.
  const std::string printed = openpyxl_output(dir, R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["成绩"]
pr, ps, hf = ws.sheet_properties, ws.page_setup, ws.HeaderFooter
print(pr.codeName, pr.filterMode, pr.outlinePr.summaryBelow, pr.outlinePr.summaryRight)
print(ps.pageOrder, ps.firstPageNumber, ps.useFirstPageNumber, ps.blackAndWhite, ps.draft,
      ps.cellComments, ps.errors, ws.print_options.headings)
print(hf.differentOddEven, hf.differentFirst, hf.scaleWithDoc)
print(hf.oddHeader.center.text, hf.evenHeader.left.text, hf.evenFooter.right.text,
      hf.firstHeader.center.text, hf.firstFooter.center.text)
)",
                                              out);
  EXPECT_EQ(printed,
            "Sheet7 True False False\n"
            "overThenDown 5 True True True atEnd dash True\n"
            "True True False\n"
            "成绩单 偶数页 &P 封面 首页页脚\n");
}

// What LibreOffice prints from the saved file: page order, numbering, headings and
// the headers of even and first pages.
TEST(PrintSettings, LibreOfficeReadsThemFromTheSavedFile) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0)
    FAIL() << "needs the Debian package libreoffice-calc (soffice)";
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(print_package()), "in.xlsx");
  TempDir dir;
  fileio::save_workbook(*wb, dir.path("out.xlsx"));
  const std::string command = fmt::format(
      "cd '{}' && timeout 180 soffice -env:UserInstallation=file://{} --headless "
      "--norestore --convert-to ods out.xlsx > /dev/null 2>&1",
      dir.root().string(), dir.path("profile"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string styles = entry_data(unzip(dir.path("out.ods")), "styles.xml");
  for (const char* expected : {"style:print-page-order=\"ltr\"", "style:first-page-number=\"5\"",
                               ">偶数页<", ">封面<", ">首页页脚<"})
    EXPECT_NE(styles.find(expected), std::string::npos) << expected << "\n" << styles;
  // What it prints besides the cells: the headings among them.
  const std::string print = "style:print=\"";
  const std::size_t at = styles.find(print);
  ASSERT_NE(at, std::string::npos);
  const std::string printed = styles.substr(at, styles.find('"', at + print.size()) - at);
  EXPECT_NE(printed.find("headers"), std::string::npos) << printed;
}

// A theme of the school's own: colours and fonts a spreadsheet program's theme
// gallery writes.
const std::string kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"校园\">"
    "<a:themeElements><a:clrScheme name=\"校园\"><a:dk1><a:sysClr val=\"windowText\" "
    "lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"203864\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"C00000\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/>"
    "</a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr "
    "val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6>"
    "<a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
    "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme><a:fontScheme "
    "name=\"校园\"><a:majorFont><a:latin typeface=\"等线 Light\"/><a:ea typeface=\"\"/><a:cs "
    "typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"等线\"/><a:ea "
    "typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme "
    "name=\"Office\"/></a:themeElements></a:theme>";

PackageSpec themed_package() {
  PackageSpec spec;
  spec.sheets.push_back({"甲", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "", {}});
  spec.extra_workbook_rels = {{"theme", "theme/theme1.xml"}};
  spec.extra_parts = {{"xl/theme/theme1.xml", kTheme}};
  return spec;
}

TEST(FileTheme, TheWorkbooksOwnThemeIsSavedAndAReportWorkbookKeepsTheDefault) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(themed_package()), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  EXPECT_EQ(entry_data(unzip(out), "xl/theme/theme1.xml"), kTheme);
  EXPECT_EQ(openpyxl_output(dir, R"(import sys, openpyxl
print("校园" in openpyxl.load_workbook(sys.argv[1]).loaded_theme.decode())
)",
                            out),
            "True\n");
  // Saved again from what was read back: still the file's.
  auto back = fileio::read_xlsx(app, out);
  const std::string again = dir.path("again.xlsx");
  fileio::save_workbook(*back, again);
  EXPECT_EQ(entry_data(unzip(again), "xl/theme/theme1.xml"), kTheme);

  engine::Workbook& report = app.add_workbook();
  report.copy_sheet(wb->sheet(0), nullptr);
  const std::string report_file = dir.path("report.xlsx");
  fileio::save_workbook(report, report_file);
  const std::string theme = entry_data(unzip(report_file), "xl/theme/theme1.xml");
  EXPECT_NE(theme.find("<a:theme"), std::string::npos);
  EXPECT_EQ(theme.find("校园"), std::string::npos);
}

TEST(FileTheme, AThemeWithPicturesOfItsOwnIsReported) {
  PackageSpec spec = themed_package();
  spec.extra_parts.emplace_back("xl/theme/_rels/theme1.xml.rels",
                                relationships_xml({{"image", "../media/image1.png"}}));
  spec.extra_parts.emplace_back("xl/media/image1.png", tiny_png());
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_EQ(wb->unkept_features, std::vector<std::string>{"工作簿主题中的图片"});
  EXPECT_TRUE(wb->carried_parts.theme.empty());
}

TEST(PhoneticGuides, AreReportedAndLeftOutOfTheText) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"甲", sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), "", {}});
  // Phonetic runs over a name, as an East Asian spreadsheet program writes them.
  spec.shared_strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" "
      "uniqueCount=\"1\"><si><t>单于</t><rPh sb=\"0\" eb=\"2\"><t>chányú</t></rPh>"
      "<phoneticPr fontId=\"1\"/></si></sst>";
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_EQ(wb->sheet(0).value(1, 1), engine::Value(std::string("单于")));
  EXPECT_EQ(wb->unkept_features, std::vector<std::string>{"单元格文字的注音（拼音指南）"});
}

}  // namespace
