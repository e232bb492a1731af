// Tables of other programs' files: read with their columns, filter, style and totals;
// their references computed; kept in step with rows and columns that move; written
// back as table parts.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/xlsx_table_reader.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Rect;
using engine::Value;

std::string number_cell(const std::string& ref, double v) {
  return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>";
}
std::string formula_cell(const std::string& ref, const std::string& f, double cached) {
  return "<c r=\"" + ref + "\"><f>" + f + "</f><v>" + std::to_string(cached) + "</v></c>";
}

const char* kTable =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "mc:Ignorable=\"xr\" xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/"
    "revision\" id=\"3\" xr:uid=\"{00000000-0000-0000-0000-000000000001}\" name=\"成绩\" "
    "displayName=\"成绩\" ref=\"A1:C4\" totalsRowCount=\"1\" dataDxfId=\"0\">"
    "<autoFilter ref=\"A1:C3\"><filterColumn colId=\"1\"><filters><filter val=\"80\"/>"
    "<filter val=\"90\"/></filters></filterColumn></autoFilter>"
    "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"姓名\" totalsRowLabel=\"合计\"/>"
    "<tableColumn id=\"2\" name=\"语文\" totalsRowFunction=\"sum\"/>"
    "<tableColumn id=\"3\" name=\"两倍\"><calculatedColumnFormula>成绩[[#This Row],[语文]]*2"
    "</calculatedColumnFormula></tableColumn></tableColumns>"
    "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" "
    "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>";

std::string table_package() {
  std::string rows = "<row r=\"1\">" + text_cell("A1", "姓名") + text_cell("B1", "语文") +
                     text_cell("C1", "两倍") + "</row>";
  rows += "<row r=\"2\">" + text_cell("A2", "甲") + number_cell("B2", 80) +
          formula_cell("C2", "成绩[[#This Row],[语文]]*2", 160) + "</row>";
  rows += "<row r=\"3\">" + text_cell("A3", "乙") + number_cell("B3", 90) +
          formula_cell("C3", "成绩[[#This Row],[语文]]*2", 180) + "</row>";
  rows += "<row r=\"4\">" + text_cell("A4", "合计") +
          formula_cell("B4", "SUBTOTAL(109,成绩[语文])", 170) + "</row>";
  PackageSpec spec;
  spec.sheets.push_back(
      {"班级",
       sheet_xml(rows, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"),
       "",
       {{"table", "../tables/table1.xml"}}});
  spec.sheets.push_back(
      {"汇总",
       sheet_xml("<row r=\"1\">" +
                 formula_cell("A1", "SUM(成绩[[#Headers],[#Data],[语文]:[两倍]])", 510) +
                 formula_cell("A2", "COUNTA(成绩[#All])", 12) +
                 formula_cell("A3", "ROWS(成绩[#Totals])+COLUMNS(成绩[])", 4) + "</row>"),
       "",
       {}});
  spec.extra_parts = {{"xl/tables/table1.xml", kTable}};
  return make_package(spec);
}

TEST(Tables, ReadComputedMovedAndWrittenBack) {
  TempDir dir;
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, table_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.tables.size(), 1u);
  const engine::Table& t = s.tables[0];
  EXPECT_EQ(t.display_name, "成绩");
  EXPECT_EQ(t.id, 3u);
  EXPECT_EQ(t.ref, (Rect{1, 1, 4, 3}));
  EXPECT_EQ(t.totals_rows, 1);
  ASSERT_EQ(t.columns.size(), 3u);
  EXPECT_EQ(t.columns[0].totals_label, "合计");
  EXPECT_EQ(t.columns[1].totals_function, "sum");
  EXPECT_EQ(t.columns[2].calculated_formula, "成绩[[#This Row],[语文]]*2");
  EXPECT_EQ(t.attributes, (engine::XmlAttributes{{"dataDxfId", "0"}}));
  ASSERT_TRUE(t.autofilter);
  EXPECT_NE(t.autofilter->find("<filter val=\"90\"/>"), std::string::npos);

  // The references compute from the table as it is now.
  s.set_value(3, 2, Value(95));
  EXPECT_EQ(s.value(3, 3), Value(190));
  EXPECT_EQ(s.value(4, 2), Value(175));
  engine::Sheet& sum = wb->sheet(1);
  EXPECT_EQ(sum.value(1, 1), Value(80 + 95 + 160 + 190));
  EXPECT_EQ(sum.value(2, 1), Value(11));  // every cell of the table but C4
  EXPECT_EQ(sum.value(3, 1), Value(4));
  EXPECT_EQ(s.formula_a1(2, 3), "=成绩[[#This Row],[语文]]*2");
  // Both notations carry them as written.
  EXPECT_EQ(s.formula_r1c1(2, 3), "=成绩[[#This Row],[语文]]*2");
  sum.set_formula_r1c1(5, 1, "=MAX(成绩[语文])+R[-4]C[1]");
  EXPECT_EQ(sum.value(5, 1), Value(95));
  sum.set_formula(6, 1, "=SUM(成绩)");  // the name alone: its data rows
  EXPECT_EQ(sum.value(6, 1), Value(80 + 95 + 160 + 190));

  // A row inserted inside grows it, one deleted shrinks it; the formulas still name it.
  s.insert_rows(3, 1);
  s.set_value(3, 1, Value("丙"));
  s.set_value(3, 2, Value(70));
  // The calculated column fills the new row.
  EXPECT_EQ(s.formula_a1(3, 3), "=成绩[[#This Row],[语文]]*2");
  EXPECT_EQ(s.value(3, 3), Value(140));
  EXPECT_EQ(s.tables[0].ref, (Rect{1, 1, 5, 3}));
  EXPECT_EQ(s.value(5, 2), Value(245));
  s.delete_rows(2, 1);
  EXPECT_EQ(s.tables[0].ref, (Rect{1, 1, 4, 3}));
  EXPECT_EQ(s.value(4, 2), Value(165));
  // A changed heading renames the column, in the formulas that name it too.
  sum.set_formula(4, 1, "=SUM(成绩[两倍],[@语文])+SUM(成绩[[#Totals],[语文]:[两倍]])");
  EXPECT_EQ(sum.value(4, 1), Value::error(engine::ErrorCode::Ref));  // [@语文] outside any table
  s.set_value(1, 3, Value("加倍"));
  EXPECT_EQ(sum.formula_a1(4, 1), "=SUM(成绩[加倍],[@语文])+SUM(成绩[[#Totals],[语文]:[加倍]])");
  EXPECT_EQ(s.tables[0].columns[2].calculated_formula, "成绩[[#This Row],[语文]]*2");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();

  // Typed anew in the short form: shown as typed, written in the form files hold.
  s.set_formula(3, 3, "=[@语文]*2");
  EXPECT_EQ(s.formula_a1(3, 3), "=[@语文]*2");

  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto zip = fileio::ZipReader::open_file(out);
  EXPECT_NE(zip->read("xl/worksheets/sheet1.xml").find("<f>成绩[[#This Row],[语文]]*2</f>"),
            std::string::npos);
  const std::string part = zip->read("xl/tables/table1.xml");
  EXPECT_NE(part.find("name=\"加倍\""), std::string::npos) << part;
  EXPECT_NE(part.find("<calculatedColumnFormula>成绩[[#This Row],[语文]]*2"), std::string::npos);
  EXPECT_NE(part.find("<autoFilter ref=\"A1:C3\"><filterColumn colId=\"1\">"), std::string::npos);
  EXPECT_NE(part.find("<tableStyleInfo name=\"TableStyleMedium2\""), std::string::npos);
  EXPECT_NE(zip->read("[Content_Types].xml").find("/xl/tables/table1.xml"), std::string::npos);
  EXPECT_NE(zip->read("xl/worksheets/_rels/sheet1.xml.rels").find("../tables/table1.xml"),
            std::string::npos);

  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  ASSERT_EQ(back->sheet(0).tables.size(), 1u);
  engine::Table expected = s.tables[0];
  expected.columns[2].name = "加倍";
  EXPECT_EQ(back->sheet(0).tables[0], expected);
  EXPECT_EQ(back->sheet(0).formula_a1(3, 3), "=成绩[[#This Row],[语文]]*2");
  EXPECT_EQ(back->sheet(0).value(3, 3), Value(190));
}

// How edits leave a table: a table of A1:C4 with headings and a totals row.
TEST(Tables, StructuralEdits) {
  using Kind = engine::formula::Edit::Kind;
  struct Case {
    const char* what;
    engine::formula::Edit edit;
    engine::TableFate fate;
    Rect ref;
    std::size_t columns;
  };
  const std::int32_t all_cols = engine::kMaxCols, all_rows = engine::kMaxRows;
  const Case cases[] = {
      {"rows inserted above",
       {Kind::InsertRows, 1, 1, 2, 1, all_cols},
       engine::TableFate::Kept,
       {3, 1, 6, 3},
       3},
      {"rows inserted inside",
       {Kind::InsertRows, 1, 2, 2, 1, all_cols},
       engine::TableFate::Kept,
       {1, 1, 6, 3},
       3},
      {"rows inserted at the totals row",
       {Kind::InsertRows, 1, 4, 1, 1, all_cols},
       engine::TableFate::Kept,
       {1, 1, 5, 3},
       3},
      {"rows inserted below",
       {Kind::InsertRows, 1, 5, 1, 1, all_cols},
       engine::TableFate::Kept,
       {1, 1, 4, 3},
       3},
      {"cells inserted beside",
       {Kind::InsertRows, 1, 2, 1, 4, 9},
       engine::TableFate::Kept,
       {1, 1, 4, 3},
       3},
      {"cells inserted through it",
       {Kind::InsertRows, 1, 2, 1, 2, 9},
       engine::TableFate::Cut,
       {},
       0},
      {"a data row deleted",
       {Kind::DeleteRows, 1, 3, 1, 1, all_cols},
       engine::TableFate::Kept,
       {1, 1, 3, 3},
       3},
      {"every data row deleted keeps one",
       {Kind::DeleteRows, 1, 2, 2, 1, all_cols},
       engine::TableFate::Kept,
       {1, 1, 3, 3},
       3},
      {"the heading row deleted",
       {Kind::DeleteRows, 1, 1, 1, 1, all_cols},
       engine::TableFate::Cut,
       {},
       0},
      {"the totals row deleted",
       {Kind::DeleteRows, 1, 4, 1, 1, all_cols},
       engine::TableFate::Cut,
       {},
       0},
      {"all its rows deleted",
       {Kind::DeleteRows, 1, 1, 5, 1, all_cols},
       engine::TableFate::Gone,
       {},
       0},
      {"a column inserted inside",
       {Kind::InsertCols, 1, 2, 1, 1, all_rows},
       engine::TableFate::Kept,
       {1, 1, 4, 4},
       4},
      {"a column inserted before",
       {Kind::InsertCols, 1, 1, 1, 1, all_rows},
       engine::TableFate::Kept,
       {1, 2, 4, 4},
       3},
      {"columns deleted across its left edge",
       {Kind::DeleteCols, 1, 1, 2, 1, all_rows},
       engine::TableFate::Kept,
       {1, 1, 4, 1},
       1},
      {"every column deleted",
       {Kind::DeleteCols, 1, 1, 3, 1, all_rows},
       engine::TableFate::Gone,
       {},
       0},
  };
  for (const Case& c : cases) {
    engine::Table t = fileio::parse_table_part(kTable, "t.xml");
    EXPECT_EQ(engine::shift_table(t, c.edit), c.fate) << c.what;
    if (c.fate != engine::TableFate::Kept) continue;
    EXPECT_EQ(t.ref, c.ref) << c.what;
    EXPECT_EQ(t.columns.size(), c.columns) << c.what;
  }
  // A new column gets a name of its own and an id after the others.
  engine::Table t = fileio::parse_table_part(kTable, "t.xml");
  engine::shift_table(t, {Kind::InsertCols, 1, 3, 1, 1, all_rows});
  EXPECT_EQ(t.columns[2].name, "列1");
  EXPECT_EQ(t.columns[2].id, 4u);
  EXPECT_EQ(t.columns[3].name, "两倍");
  // The filter's criterion follows its column (语文, the second) and goes with it.
  const std::string criterion = "<filters><filter val=\"80\"/><filter val=\"90\"/></filters>";
  engine::shift_table(t, {Kind::InsertCols, 1, 1, 2, 1, all_rows});  // before the table
  EXPECT_EQ(*t.autofilter, "<filterColumn colId=\"1\">" + criterion + "</filterColumn>");
  engine::shift_table(t, {Kind::InsertCols, 1, 4, 1, 1, all_rows});  // before 语文
  EXPECT_EQ(*t.autofilter, "<filterColumn colId=\"2\">" + criterion + "</filterColumn>");
  engine::shift_table(t, {Kind::DeleteCols, 1, 4, 1, 1, all_rows});  // the new one again
  EXPECT_EQ(*t.autofilter, "<filterColumn colId=\"1\">" + criterion + "</filterColumn>");
  engine::shift_table(t, {Kind::DeleteCols, 1, 4, 1, 1, all_rows});  // 语文 itself
  EXPECT_EQ(*t.autofilter, "");
  EXPECT_EQ(t.ref, (Rect{1, 3, 4, 5}));

  // The sort state moves with the table: its keys follow their columns over the data
  // rows; a key whose column goes goes with it, the state with the last key.
  engine::Table sorted = fileio::parse_table_part(kTable, "t.xml");
  sorted.sort_state =
      "<sortState ref=\"A2:C3\"><sortCondition descending=\"1\" ref=\"B2:B3\"/>"
      "<sortCondition ref=\"C2:C3\"/></sortState>";
  const std::pair<engine::formula::Edit, const char*> steps[] = {
      {{Kind::InsertRows, 1, 3, 1, 1, all_cols},
       "<sortState ref=\"A2:C4\"><sortCondition descending=\"1\" ref=\"B2:B4\"/>"
       "<sortCondition ref=\"C2:C4\"/></sortState>"},
      {{Kind::InsertCols, 1, 1, 1, 1, all_rows},
       "<sortState ref=\"B2:D4\"><sortCondition descending=\"1\" ref=\"C2:C4\"/>"
       "<sortCondition ref=\"D2:D4\"/></sortState>"},
      {{Kind::DeleteCols, 1, 3, 1, 1, all_rows},
       "<sortState ref=\"B2:C4\"><sortCondition ref=\"C2:C4\"/></sortState>"},
      {{Kind::DeleteCols, 1, 3, 1, 1, all_rows}, ""},
  };
  for (const auto& [edit, state] : steps) {
    engine::shift_table(sorted, edit);
    EXPECT_EQ(sorted.sort_state, state);
  }
}

TEST(Tables, SheetCopyAndCutTable) {
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, table_package(), "in.xlsx");
  engine::Sheet& copy = wb->copy_sheet(wb->sheet(0), nullptr);
  ASSERT_EQ(copy.tables.size(), 1u);
  EXPECT_EQ(copy.tables[0].display_name, "成绩_2");
  // The copy's formulas name the copy's table.
  EXPECT_EQ(copy.formula_a1(4, 2), "=SUBTOTAL(109,成绩_2[语文])");
  EXPECT_EQ(copy.tables[0].columns[2].calculated_formula, "成绩_2[[#This Row],[语文]]*2");
  EXPECT_EQ(wb->sheet(0).formula_a1(4, 2), "=SUBTOTAL(109,成绩[语文])");
  copy.set_value(2, 2, Value(1));
  EXPECT_EQ(copy.value(4, 2), Value(91));
  engine::Sheet& again = wb->copy_sheet(wb->sheet(0), nullptr);
  EXPECT_EQ(again.tables[0].display_name, "成绩_3");
  engine::Workbook& report = app.add_workbook();
  EXPECT_EQ(report.copy_sheet(wb->sheet(0), nullptr).tables[0].display_name, "成绩");
  // The heading row deleted alone: no spreadsheet allows it, the table goes and the
  // save will ask.
  wb->sheet(0).delete_rows(1, 1);
  EXPECT_TRUE(wb->sheet(0).tables.empty());
  ASSERT_EQ(wb->unkept_features.size(), 1u);
  EXPECT_NE(wb->unkept_features[0].find("表格“成绩”"), std::string::npos);
  // A removed sheet takes its table.
  engine::Sheet& third = wb->copy_sheet(wb->sheet(0), nullptr);
  EXPECT_TRUE(third.tables.empty());  // the original's table was cut above
  engine::Sheet& fourth = wb->copy_sheet(again, nullptr);
  EXPECT_EQ(fourth.tables[0].display_name, "成绩_3_2");
  wb->delete_sheet(fourth);
  TempDir dir;
  const std::string out = dir.path("copies.xlsx");
  fileio::save_workbook(*wb, out);
  auto back = fileio::read_xlsx(app, out);
  std::vector<std::pair<std::string, std::uint32_t>> tables;
  for (std::size_t i = 0; i < back->sheet_count(); ++i)
    for (const auto& t : back->sheet(i).tables) tables.emplace_back(t.display_name, t.id);
  // Ids stay unique: the first copy keeps the file's.
  EXPECT_EQ(tables,
            (std::vector<std::pair<std::string, std::uint32_t>>{{"成绩_2", 3}, {"成绩_3", 4}}));
}

// Another program reads the table after a row insert, a sort and a row delete.
TEST(Tables, OpenpyxlReadsTheTableAfterEdits) {
  TempDir dir;
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, table_package(), "in.xlsx");
  engine::Sheet& s = wb->sheet(0);
  s.insert_rows_before({{3, 1}, {3, 1}});  // two rows at once, the batch way
  for (std::int32_t row : {3, 4}) {
    s.set_value(row, 1, Value(row == 3 ? "丙" : "丁"));
    s.set_value(row, 2, Value(60.0 + row));
    EXPECT_EQ(s.value(row, 3), Value(2 * (60.0 + row)));
  }
  s.sort({2, 1, 5, 3}, engine::SortSpec{{{2, engine::SortOrder::Descending}}});
  s.delete_rows(5, 1);  // the lowest score, 丙's 63
  EXPECT_EQ(s.value(5, 2), Value(80 + 90 + 64));
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  const std::string out = dir.path("edited.xlsx");
  fileio::save_workbook(*wb, out);
  const std::string printed = openpyxl_output(
      dir,
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "ws = wb['班级']\n"
      "t = ws.tables['成绩']\n"
      "print(t.ref, t.autoFilter.ref, t.totalsRowCount, t.tableStyleInfo.name)\n"
      "print([c.name for c in t.tableColumns], t.tableColumns[1].totalsRowFunction)\n"
      "print(t.tableColumns[2].calculatedColumnFormula.attr_text)\n"
      "print([ws.cell(r, 1).value for r in range(2, 5)], ws['C3'].value, ws['B5'].value)\n",
      out);
  EXPECT_EQ(printed,
            "A1:C5 A1:C4 1 TableStyleMedium2\n"
            "['姓名', '语文', '两倍'] sum\n"
            "成绩[[#This Row],[语文]]*2\n"
            "['乙', '甲', '丁'] =成绩[[#This Row],[语文]]*2 =SUBTOTAL(109,成绩[语文])\n");
}

}  // namespace
