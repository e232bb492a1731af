// Formulas the engine cannot read (syntax it does not know) keep their text and the result their
// file stored, and go back as read.

#include <gtest/gtest.h>

#include <functional>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Value;

TEST(VerbatimFormulas, KeptWrittenBackAndAskedAboutWhenRowsMove) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"甲",
       sheet_xml("<row r=\"1\"><c r=\"A1\"><f>A2 @ 2</f><v>10</v></c>"
                 "<c r=\"B1\" t=\"str\"><f>A1 &amp; \"x\" @ 2</f><v>奇</v></c>"
                 "<c r=\"C1\"><f>A1+1</f><v>11</v></c>"
                 "<c r=\"D1\"><f>_xlfn.NEWFN(A1)+_xlfn.IFERROR(1,0)</f><v>4</v></c></row>"),
       "",
       {}});
  spec.sheets.push_back(
      {"乙", sheet_xml("<row r=\"1\"><c r=\"A1\"><f>甲!A1 @ 2</f><v>3</v></c></row>"), "", {}});
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.formula_a1(1, 1), "=A2 @ 2");
  EXPECT_EQ(s.value(1, 1), Value(10));
  EXPECT_EQ(s.value(1, 2), Value("奇"));
  EXPECT_EQ(s.value(1, 3), Value(11));  // computed from the kept result
  // A newer function the engine does not have keeps its prefix; one it has loses it.
  EXPECT_EQ(s.formula_a1(1, 4), "=_xlfn.NEWFN(A1)+IFERROR(1,0)");
  EXPECT_EQ(s.value(1, 4), Value(4));
  EXPECT_EQ(wb->uncomputed_functions(), std::vector<std::string>{"NEWFN"});

  TempDir dir;
  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto zip = fileio::ZipReader::open_file(out);
  const std::string sheet = zip->read("xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<f>A2 @ 2</f><v>10</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<f>A1 &amp; \"x\" @ 2</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<f>_xlfn.NEWFN(A1)+IFERROR(1,0)</f><v>4</v>"), std::string::npos);
  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty());
  EXPECT_EQ(back->sheet(1).formula_a1(1, 1), "=甲!A1 @ 2");
  EXPECT_EQ(back->sheet(1).value(1, 1), Value(3));

  // Rows moving under such a formula may leave it pointing elsewhere: the save asks.
  back->sheet(0).insert_rows(1, 1);
  const std::vector<std::string> asked = {
      "无法识别的公式（工作表“甲”，插入或删除行列后可能指向别的单元格）",
      "无法识别的公式（工作表“乙”，插入或删除行列后可能指向别的单元格）"};
  EXPECT_EQ(back->unkept_features, asked);
  // An edit of a sheet no such formula lives on or names asks nothing more.
  auto again = fileio::read_xlsx(app, out);
  again->add_sheet(nullptr, "丙").insert_rows(1, 3);
  EXPECT_TRUE(again->unkept_features.empty());
}

// Copied, filled or sorted to another cell, such a formula keeps its text, whose
// relative references then name other cells than a spreadsheet's copy would: the
// save asks. Cutting keeps the cells it names, and readable formulas move as usual.
TEST(VerbatimFormulas, CopiedFilledOrSortedTheSaveAsks) {
  PackageSpec spec;
  spec.sheets.push_back({"甲",
                         sheet_xml("<row r=\"1\"><c r=\"A1\"><f>A2 @ 2</f><v>10</v></c>"
                                   "<c r=\"B1\"><f>C1+1</f><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"B2\"><v>0</v></c></row>"),
                         "",
                         {}});
  const std::string data = make_package(spec);
  const std::vector<std::string> asked = {
      "无法识别的公式（工作表“甲”，复制、填充或排序后可能指向别的单元格）"};
  engine::Application app;
  struct Case {
    const char* what;
    std::function<void(engine::Sheet&)> edit;
    bool asks;
  };
  const Case cases[] = {
      {"filled down",
       [](engine::Sheet& s) {
         s.fill_down({1, 1, 3, 1});
       },
       true},
      {"copied and pasted",
       [&](engine::Sheet& s) {
         app.copy(s, {1, 1, 1, 1});
         app.paste(s, {5, 2});
       },
       true},
      {"sorted to another row",
       [](engine::Sheet& s) {
         s.sort({1, 1, 2, 2}, engine::SortSpec{{{2, engine::SortOrder::Ascending}}});
       },
       true},
      {"cut and pasted",
       [&](engine::Sheet& s) {
         app.cut(s, {1, 1, 1, 1});
         app.paste(s, {5, 2});
       },
       false},
      {"a readable formula filled",
       [](engine::Sheet& s) {
         s.fill_down({1, 2, 3, 2});
       },
       false},
  };
  for (const Case& c : cases) {
    auto wb = fileio::read_xlsx_data(app, data, "in.xlsx");
    c.edit(wb->sheet(0));
    EXPECT_EQ(wb->unkept_features, c.asks ? asked : std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
