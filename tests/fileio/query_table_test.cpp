// Tables a data query fills: their query table parts go with them, renumbered with
// them, the query's fields in step with the table's columns.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/application.hpp"
#include "engine/table.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"
#include "fileio/xlsx_query_table.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Value;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The shape a spreadsheet writes for a table filled from a text file: the table of
// type "queryTable", its columns naming the query's fields, the query table naming
// the connection.
std::string query_package() {
  std::string rows = "<row r=\"1\">" + text_cell("A1", "姓名") + text_cell("B1", "语文") +
                     text_cell("C1", "数学") + "</row><row r=\"2\">" + text_cell("A2", "甲") +
                     "<c r=\"B2\"><v>80</v></c>" + "<c r=\"C2\"><v>90</v></c></row>";
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩",
       sheet_xml(rows, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"),
       "",
       {{"table", "../tables/table1.xml"}}});
  spec.extra_workbook_rels = {{"connections", "connections.xml"}};
  spec.workbook_extra =
      "<definedNames><definedName name=\"ExternalData_1\" localSheetId=\"0\" hidden=\"1\">"
      "成绩!$A$1:$C$2</definedName></definedNames>";
  spec.extra_parts = {
      {"xl/tables/table1.xml",
       "<table xmlns=\"" + kMain +
           "\" id=\"1\" name=\"成绩_1\" displayName=\"成绩_1\" ref=\"A1:C2\" "
           "tableType=\"queryTable\" totalsRowShown=\"0\"><autoFilter ref=\"A1:C2\"/>"
           "<tableColumns count=\"3\">"
           "<tableColumn id=\"1\" uniqueName=\"1\" name=\"姓名\" queryTableFieldId=\"1\"/>"
           "<tableColumn id=\"2\" uniqueName=\"2\" name=\"语文\" queryTableFieldId=\"2\"/>"
           "<tableColumn id=\"3\" uniqueName=\"3\" name=\"数学\" queryTableFieldId=\"3\"/>"
           "</tableColumns><tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" "
           "showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>"},
      {"xl/tables/_rels/table1.xml.rels",
       relationships_xml({{"queryTable", "../queryTables/queryTable1.xml"}})},
      {"xl/queryTables/queryTable1.xml",
       "<queryTable xmlns=\"" + kMain +
           "\" name=\"成绩\" connectionId=\"1\" autoFormatId=\"16\" applyNumberFormats=\"0\" "
           "applyBorderFormats=\"0\" applyFontFormats=\"0\" applyPatternFormats=\"0\" "
           "applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"0\"><queryTableRefresh "
           "nextId=\"4\"><queryTableFields count=\"3\">"
           "<queryTableField id=\"1\" name=\"姓名\" tableColumnId=\"1\"/>"
           "<queryTableField id=\"2\" name=\"语文\" tableColumnId=\"2\"/>"
           "<queryTableField id=\"3\" name=\"数学\" tableColumnId=\"3\"/>"
           "</queryTableFields></queryTableRefresh></queryTable>"},
      {"xl/connections.xml",
       "<connections xmlns=\"" + kMain +
           "\"><connection id=\"1\" name=\"成绩\" type=\"6\" refreshedVersion=\"6\" "
           "background=\"1\" saveData=\"1\"><textPr codePage=\"65001\" "
           "sourceFile=\"D:\\成绩.csv\" comma=\"1\"><textFields count=\"3\"><textField/>"
           "<textField/><textField/></textFields></textPr></connection></connections>"}};
  return make_package(spec);
}

std::string between(const std::string& xml, const std::string& open, const std::string& close) {
  const auto at = xml.find(open);
  if (at == std::string::npos) return {};
  return xml.substr(at, xml.find(close, at) + close.size() - at);
}

TEST(QueryTables, KeptWithTheirTableThroughColumnEditsAndCopies) {
  TempDir dir;
  engine::Application app;
  auto wb = fileio::read_xlsx_data(app, query_package(), "in.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.tables.size(), 1u);
  EXPECT_NE(s.tables[0].query_table.find("connectionId=\"1\""), std::string::npos);

  // 数学 deleted, then a column inserted before 语文: the new column must not take the
  // deleted one's id, or a refresh would fill it with 数学.
  s.delete_columns(3, 1);
  s.insert_columns(2, 1);
  s.set_value(1, 2, Value("备注"));
  // A copy in the workbook keeps its query; one into another workbook, where the
  // connection is not, becomes a plain table with the data as it stands.
  engine::Sheet& copy = wb->copy_sheet(s, nullptr);
  engine::Workbook& report = app.add_workbook();
  engine::Table plain = report.copy_sheet(s, nullptr).tables.at(0);
  EXPECT_TRUE(plain.query_table.empty());
  for (const auto& [name, value] : plain.attributes) EXPECT_NE(name, "tableType");
  for (const auto& c : plain.columns)
    for (const auto& [name, value] : c.attributes) EXPECT_NE(name, "queryTableFieldId");

  const std::string out = dir.path("out.xlsx");
  fileio::save_workbook(*wb, out);
  auto entries = unzip(out);
  const std::string table = entry_data(entries, "xl/tables/table1.xml");
  EXPECT_NE(table.find("tableType=\"queryTable\""), std::string::npos) << table;
  EXPECT_NE(table.find("<tableColumn id=\"1\" name=\"姓名\" uniqueName=\"1\" "
                       "queryTableFieldId=\"1\"></tableColumn><tableColumn id=\"4\" "
                       "name=\"备注\" queryTableFieldId=\"4\"></tableColumn><tableColumn "
                       "id=\"2\" name=\"语文\" uniqueName=\"2\" queryTableFieldId=\"2\">"),
            std::string::npos)
      << table;
  const std::string query = entry_data(entries, "xl/queryTables/queryTable1.xml");
  EXPECT_NE(query.find("<queryTableRefresh nextId=\"5\">"), std::string::npos) << query;
  EXPECT_EQ(between(query, "<queryTableFields", "</queryTableDeletedFields>"),
            "<queryTableFields count=\"3\"><queryTableField id=\"1\" name=\"姓名\" "
            "tableColumnId=\"1\"/><queryTableField id=\"4\" dataBound=\"0\" tableColumnId=\"4\"/>"
            "<queryTableField id=\"2\" name=\"语文\" tableColumnId=\"2\"/></queryTableFields>"
            "<queryTableDeletedFields count=\"1\"><deletedField name=\"数学\"/>"
            "</queryTableDeletedFields>");
  EXPECT_NE(query.find("connectionId=\"1\""), std::string::npos);
  // Each table names its own query table part; the connection stays as it was.
  EXPECT_NE(entry_data(entries, "xl/tables/_rels/table1.xml.rels")
                .find("Target=\"../queryTables/queryTable1.xml\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/tables/_rels/table2.xml.rels")
                .find("Target=\"../queryTables/queryTable2.xml\""),
            std::string::npos);
  EXPECT_EQ(entry_data(entries, "xl/queryTables/queryTable2.xml"), query);
  EXPECT_NE(entry_data(entries, "[Content_Types].xml")
                .find("<Override PartName=\"/xl/queryTables/queryTable2.xml\" ContentType=\""
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml"),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/connections.xml").find("sourceFile=\"D:\\成绩.csv\""),
            std::string::npos);

  // Read back, the query is there and in step: a second save writes it the same.
  auto back = fileio::read_xlsx(app, out);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  ASSERT_EQ(back->sheet(1).tables.size(), 1u);
  EXPECT_EQ(back->sheet(1).tables[0].display_name, copy.tables[0].display_name);
  const std::string again = dir.path("again.xlsx");
  fileio::save_workbook(*back, again);
  EXPECT_EQ(entry_data(unzip(again), "xl/queryTables/queryTable1.xml"), query);

  // Another program reads the table as a query table with its fields.
  if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
    FAIL() << "needs the Debian package python3-openpyxl";
  const std::string script = dir.path("read.py");
  write_file(script,
             "import sys, openpyxl\n"
             "ws = openpyxl.load_workbook(sys.argv[1])['成绩']\n"
             "t = ws.tables['成绩_1']\n"
             "print(t.ref, t.tableType, [(c.name, c.queryTableFieldId) for c in "
             "t.tableColumns])\n");
  const std::string printed = dir.path("printed.txt");
  ASSERT_EQ(
      std::system(("/usr/bin/python3 '" + script + "' '" + out + "' > '" + printed + "'").c_str()),
      0);
  EXPECT_EQ(read_file(printed), "A1:C2 queryTable [('姓名', 1), ('备注', 4), ('语文', 2)]\n");
}

// Fields the query does not fill stay out of the deleted list; a list there already
// keeps its entries; a field no column shows stays.
TEST(QueryTables, FieldsInStep) {
  const std::string xml = "<x:queryTable xmlns:x=\"" + kMain +
                          "\" name=\"q\" connectionId=\"2\"><x:queryTableRefresh nextId=\"7\">"
                          "<x:queryTableFields count=\"4\">"
                          "<x:queryTableField id=\"1\" name=\"a\" tableColumnId=\"1\"/>"
                          "<x:queryTableField id=\"5\" dataBound=\"0\" tableColumnId=\"2\"/>"
                          "<x:queryTableField id=\"6\" name=\"c&amp;d\" tableColumnId=\"3\"/>"
                          "<x:queryTableField id=\"2\" name=\"hidden\"/>"
                          "</x:queryTableFields><x:queryTableDeletedFields count=\"1\">"
                          "<x:deletedField name=\"old\"/></x:queryTableDeletedFields>"
                          "</x:queryTableRefresh></x:queryTable>";
  std::vector<engine::TableColumn> columns(1);
  columns[0].id = 1;  // columns 2 and 3 deleted
  const auto r = fileio::query_table_in_step(xml, columns);
  EXPECT_EQ(r.field_ids, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(between(r.xml, "<x:queryTableFields", "</x:queryTableDeletedFields>"),
            "<x:queryTableFields count=\"2\"><x:queryTableField id=\"1\" name=\"a\" "
            "tableColumnId=\"1\"/><x:queryTableField id=\"2\" name=\"hidden\"/>"
            "</x:queryTableFields><x:queryTableDeletedFields count=\"2\"><x:deletedField "
            "name=\"old\"/><x:deletedField name=\"c&amp;d\"/></x:queryTableDeletedFields>");
  EXPECT_NE(r.xml.find("nextId=\"7\""), std::string::npos);
  // Nothing changed: the fields are written as read.
  columns = std::vector<engine::TableColumn>(3);
  for (std::uint32_t k = 0; k < 3; ++k) columns[k].id = k + 1;
  const auto same = fileio::query_table_in_step(xml, columns);
  EXPECT_EQ(same.field_ids, (std::vector<std::uint32_t>{1, 5, 6}));
  EXPECT_NE(same.xml.find("<x:queryTableField id=\"6\" name=\"c&amp;d\" tableColumnId=\"3\"/>"
                          "<x:queryTableField id=\"2\" name=\"hidden\"/></x:queryTableFields>"
                          "<x:queryTableDeletedFields count=\"1\">"),
            std::string::npos)
      << same.xml;
}

}  // namespace
