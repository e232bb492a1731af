// A large sheet part is read in pieces, each handled on a thread of its own, and the
// pieces' rows are joined into the sheet: what crosses a seam between pieces (shared
// formula blocks, array formulas, the first cell of a repair) must read exactly as one
// read from start to end reads it. The reader's limits make the pieces small here.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

const std::string kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
    "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/></borders>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellXfs></styleSheet>";

std::string cell(const std::string& ref, const std::string& attrs, const std::string& body) {
  return "<c r=\"" + ref + "\"" + attrs + ">" + body + "</c>";
}

// Row r's cells; `tweak(r, xml)` may change a row as written.
std::string rows_xml(int count, const std::function<void(int, std::string&)>& tweak) {
  std::string xml;
  for (int r = 1; r <= count; ++r) {
    const std::string n = std::to_string(r);
    std::string row = "<row r=\"" + n + "\"";
    if (r % 4 == 0) row += " ht=\"20\" customHeight=\"1\"";
    if (r % 5 == 0) row += " s=\"2\" customFormat=\"1\"";
    row += ">";
    row += cell("A" + n, " s=\"" + std::to_string(r % 2) + "\" t=\"s\"",
                "<v>" + std::to_string(r % 3) + "</v>");
    row += cell("B" + n, "", "<v>" + n + ".5</v>");
    // One block of shared formulas down C, begun again at row 70 with another text.
    if (r == 1 || r == 70)
      row += cell("C" + n, "",
                  std::string("<f t=\"shared\" ref=\"C") + n + ":C200\" si=\"0\">B" + n +
                      (r == 1 ? "*2" : "*3") + "</f><v>0</v>");
    else
      row += cell("C" + n, "", "<f t=\"shared\" si=\"0\"/><v>0</v>");
    // A block whose first cell the engine cannot read: its other cells keep their values.
    if (r == 60) row += cell("E60", "", "<f t=\"shared\" ref=\"E60:E100\" si=\"1\">SUM(B1:</f>");
    if (r == 100) {
      row += cell("E100", "", "<f t=\"shared\" si=\"1\"/><v>7</v>");
      row += cell("F100", "", "<f t=\"shared\" ref=\"F100:G100\" si=\"2\">)B1(</f><v>1</v>");
      row += cell("G100", "", "<f t=\"shared\" si=\"2\"/><v>8</v>");
    }
    if (r == 30) row += cell("D30", "", "<f t=\"shared\" si=\"9\"/><v>5</v>");  // no block
    // Shared texts the table does not hold.
    if (r == 50 || r == 90) row += cell("H" + n, " t=\"s\"", "<v>99</v>");
    // Array formulas over a row, one cell of the range left out of the file.
    if (r % 10 == 3) {
      row +=
          cell("I" + n, "",
               "<f t=\"array\" ref=\"I" + n + ":K" + n + "\">B" + n + ":D" + n + "*1</f><v>1</v>");
      row += cell("J" + n, "", "<v>2</v>");
    }
    // Cells of the column's own format are not stored; of another format they are.
    row += cell("L" + n, " s=\"3\"", "");
    row += "</row>";
    tweak(r, row);
    xml += row;
  }
  return xml;
}

std::string package(const std::string& rows) {
  PackageSpec spec;
  spec.styles = kStyles;
  spec.shared_strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<si><t>甲</t></si><si><t>乙</t></si><si><t>丙</t></si></sst>";
  spec.sheets.push_back(
      {"大",
       sheet_xml(rows, "<mergeCells count=\"1\"><mergeCell ref=\"M1:N2\"/></mergeCells>",
                 "<cols><col min=\"12\" max=\"12\" width=\"5\" style=\"3\" customWidth=\"1\"/>"
                 "</cols>"),
       "",
       {}});
  return make_package(spec);
}

fileio::ReadLimits limits(unsigned threads) {
  fileio::ReadLimits l;
  l.threads = threads;
  l.cut_part_bytes = 4096;  // pieces of a few rows
  return l;
}

TEST(PieceRead, APartReadInPiecesReadsAsAWhole) {
  const struct {
    const char* what;
    std::function<void(int, std::string&)> tweak;
  } cases[] = {
      {"rows in order", [](int, std::string&) {}},
      // These do not join: the part is read whole after all, with the same result.
      {"rows without numbers",
       [](int r, std::string& row) {
         if (r > 1) row.erase(row.find(" r=\""), 5 + std::to_string(r).size());
       }},
      {"a cell before its left neighbour",
       [](int r, std::string& row) {
         if (r == 77) row.insert(row.find("<c r=\"A77\""), "<c r=\"Z77\"><v>1</v></c>");
       }},
      {"array formulas over several rows",
       [](int r, std::string& row) {
         if (r % 7 == 0) {
           const std::string n = std::to_string(r), m = std::to_string(r + 2);
           row.insert(row.find("</row>"), cell("P" + n, "",
                                               "<f t=\"array\" ref=\"P" + n + ":P" + m + "\">B" +
                                                   n + ":B" + m + "+1</f><v>0</v>"));
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = package(rows_xml(120, c.tweak));
    engine::Application app;
    auto whole = fileio::read_xlsx_data(app, data, "大.xlsx", limits(1));
    for (unsigned threads : {3u, 8u, 16u}) {
      auto cut = fileio::read_xlsx_data(app, data, "大.xlsx", limits(threads));
      expect_same_workbook(*whole, *cut);
      EXPECT_EQ(cut->unkept_features, whole->unkept_features);
      EXPECT_EQ(cut->repairs, whole->repairs);
    }
    // What the whole read itself makes of the seams' contents.
    const engine::Sheet& s = whole->sheet(0);
    EXPECT_EQ(s.formula_a1(69, 3), "=B69*2");
    EXPECT_EQ(s.formula_a1(119, 3), "=B119*3");
    EXPECT_EQ(s.value(119, 3), Value(119.5 * 3));
    EXPECT_FALSE(s.has_formula(30, 4));
    EXPECT_EQ(s.value(30, 4), Value(5));
    EXPECT_EQ(s.value(100, 5), Value(7));
    EXPECT_EQ(s.formula_a1(113, 11), "=B113:D113*1");  // the cell left out
    int formatted = 0;                                 // in rows of a format of their own
    s.for_each_cell([&](int, int) { ++formatted; }, engine::Rect{1, 12, 120, 12});
    EXPECT_EQ(formatted, 24);
    ASSERT_EQ(whole->unkept_features.size(), 1u);
    EXPECT_NE(whole->unkept_features[0].find("共 2 个，如 E100"), std::string::npos)
        << whole->unkept_features[0];
    ASSERT_EQ(whole->repairs.size(), 1u);
    EXPECT_NE(whole->repairs[0].find("H50"), std::string::npos) << whole->repairs[0];
  }
}

}  // namespace
