// The sheets of a file are parsed on several threads: what is read, and what a
// broken file is told as, must not depend on how many.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

fileio::ReadLimits with_threads(unsigned threads) {
  fileio::ReadLimits limits;
  limits.threads = threads;
  return limits;
}

// The message a broken package is refused with, the same on each number of threads.
std::string refusal_on(const std::string& data, std::initializer_list<unsigned> threads) {
  std::string first;
  for (unsigned t : threads) {
    engine::Application app;
    try {
      fileio::read_xlsx_data(app, data, "坏.xlsx", with_threads(t));
      ADD_FAILURE() << "read a broken file on " << t << " threads";
    } catch (const engine::Error& e) {
      if (first.empty()) first = e.what();
      EXPECT_EQ(e.what(), first) << t << " threads";
    }
  }
  return first;
}

// Every feature, then many sheets of texts, numbers and formulas that name the
// sheets before and after them, in filled-down and shared blocks.
std::string many_sheet_file(engine::Application& app, const TempDir& dir) {
  engine::Workbook wb(app, "多表.xlsx");
  build_feature_workbook(wb);
  constexpr int kSheets = 40;
  for (int i = 1; i <= kSheets; ++i) wb.add_sheet(nullptr, "班" + std::to_string(i));
  for (int i = 1; i <= kSheets; ++i) {
    engine::Sheet& s = *wb.find_sheet("班" + std::to_string(i));
    const int rows = 20 + (i * 37) % 300;  // parts of unequal sizes
    for (int r = 1; r <= rows; ++r) {
      s.set_value(r, 1, Value("学生" + std::to_string(r % 50)));
      s.set_value(r, 2, Value(r * 1.5 + i));
      s.set_formula(r, 3, "=B" + std::to_string(r) + "*2+$B$1");
      s.set_formula(
          r, 4, "=班" + std::to_string(i % kSheets + 1) + "!B" + std::to_string(r) + "+'设置'!A1");
    }
    s.merge(engine::Rect{rows + 2, 1, rows + 2, 3});
    s.set_value(rows + 2, 1, Value("合计 " + std::to_string(i)));
  }
  const std::string path = dir.path("多表.xlsx");
  fileio::write_xlsx(wb, path);
  return path;
}

TEST(ParallelRead, ManySheetsReadTheSameOnOneAndOnSeveralThreads) {
  TempDir dir;
  engine::Application app;
  const std::string path = many_sheet_file(app, dir);
  auto serial = fileio::read_xlsx(app, path, with_threads(1));
  // Repeated, so that a race has chances to show (the sanitizer builds run this too).
  for (unsigned threads : {2u, 8u, 8u, 0u}) {
    auto parallel = fileio::read_xlsx(app, path, with_threads(threads));
    expect_same_workbook(*serial, *parallel);
    EXPECT_EQ(parallel->unkept_features, serial->unkept_features);
    EXPECT_EQ(parallel->repairs, serial->repairs);
    EXPECT_TRUE(parallel->saved);
    // Computed alike, from the other sheets they name.
    for (int i : {1, 17, 40}) {
      const engine::Sheet& a = serial->sheet_named("班" + std::to_string(i));
      const engine::Sheet& b = parallel->sheet_named("班" + std::to_string(i));
      EXPECT_EQ(b.value(5, 4), a.value(5, 4));
      EXPECT_EQ(b.value(5, 3), Value((5 * 1.5 + i) * 2 + 1.5 + i));
    }
  }
}

// Sheets broken in different ways: a read on several threads stops at the first of
// them in sheet order, as a read on one does, with the same message.
TEST(ParallelRead, TheFirstBrokenSheetIsToldWhateverTheThreads) {
  PackageSpec spec;
  for (int i = 1; i <= 12; ++i) {
    std::string rows;
    for (int r = 1; r <= 200; ++r)
      rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
              std::to_string(r) + "</v></c></row>";
    if (i == 5) rows += "<row r=\"201\"><c r=\"A201\"><v>不是数</v></c></row>";
    if (i == 9) rows += "<row r=\"202\"><c r=\"A202\"><v>1</c></row>";  // not well-formed
    spec.sheets.push_back({"表" + std::to_string(i), sheet_xml(rows), "", {}});
  }
  // Some repairs along the way are kept in order too.
  spec.sheets[2].xml = sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>");
  const std::string told = refusal_on(make_package(spec), {1u, 4u, 12u});
  EXPECT_NE(told.find("A201"), std::string::npos) << told;
  // The shared texts, read beside the sheets, are told before any of them.
  spec.shared_strings =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>甲</t>";
  const std::string texts = refusal_on(make_package(spec), {1u, 12u});
  EXPECT_NE(texts.find("xl/sharedStrings.xml"), std::string::npos) << texts;
  spec.shared_strings.clear();

  spec.sheets[4].xml = sheet_xml("");
  spec.sheets[8].xml = sheet_xml("");
  engine::Application app;
  auto serial = fileio::read_xlsx_data(app, make_package(spec), "好.xlsx", with_threads(1));
  auto parallel = fileio::read_xlsx_data(app, make_package(spec), "好.xlsx", with_threads(6));
  ASSERT_EQ(serial->repairs.size(), 1u);
  EXPECT_EQ(parallel->repairs, serial->repairs);
  EXPECT_EQ(parallel->sheet(11).value(200, 1), Value(200));
}

// A large sheet's rows are cut into pieces parsed on several threads: comments and
// text that look like a row's end, and a break far down, read or fail as on one thread.
TEST(ParallelRead, ALargeSheetCutIntoPiecesReadsAsAWhole) {
  // `between` after every row, `at_20000` after that row.
  auto rows = [](int count, const std::string& between, const std::string& at_20000) {
    std::string xml;
    for (int r = 1; r <= count; ++r) {
      const std::string n = std::to_string(r);
      xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 3) +
             "</v></c><c r=\"B" + n + "\"><v>" + n + ".25</v></c><c r=\"C" + n + "\"><f>B" + n +
             "*2</f></c><c r=\"D" + n + "\" t=\"inlineStr\"><is><t>第&lt;" + n +
             "&gt;行</t></is></c></row>";
      xml += between;
      if (r == 20000) xml += at_20000;
    }
    return xml;
  };
  auto package = [&](const std::string& sheet_rows) {
    PackageSpec spec;
    spec.shared_strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>甲</t></si><si><t>乙</t></si><si><t>丙</t></si></sst>";
    spec.sheets.push_back({"小", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "", {}});
    spec.sheets.push_back(
        {"大",
         sheet_xml(sheet_rows, "<mergeCells count=\"1\"><mergeCell ref=\"F1:G2\"/></mergeCells>"),
         "",
         {}});
    return make_package(spec);
  };
  const std::vector<std::string> sound = {
      package(rows(30000, "", "")),
      package(rows(30000, "<!-- </row><row r=\"1\"> -->", "")),  // every cut in a comment
      package(rows(30000, "", "<?note </row>?>")),
  };
  for (const std::string& data : sound) {
    ASSERT_GT(data.size(), 0u);
    engine::Application app;
    auto serial = fileio::read_xlsx_data(app, data, "大.xlsx", with_threads(1));
    auto parallel = fileio::read_xlsx_data(app, data, "大.xlsx", with_threads(8));
    expect_same_workbook(*serial, *parallel);
    const engine::Sheet& s = parallel->sheet(1);
    EXPECT_EQ(s.value(29999, 1), Value("丙"));
    EXPECT_EQ(s.value(20000, 3), Value(40000.5));
    EXPECT_EQ(s.value(12345, 4), Value("第<12345>行"));
    EXPECT_EQ(s.used_range().bottom, 30000);
  }
  for (const std::string& broken :
       {std::string("<row r=\"20001\"><c r=\"A20001\"><v>1</c></row>"),
        std::string("<row r=\"20001\"><c r=\"A20001\"><v>不是数</v></c></row>"),
        std::string("<row r=\"20001\"><!-- never closed </row>")}) {
    EXPECT_NE(refusal_on(package(rows(30000, "", broken)), {1u, 8u}), "");
  }
  // Inflated whole before it is cut: damage to the stored bytes is told as such.
  std::string damaged = package(rows(30000, "", ""));
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
  EXPECT_NE(refusal_on(damaged, {8u}).find("xl/worksheets/sheet2.xml 已损坏"), std::string::npos);
  refusal_on(damaged, {1u});
}

}  // namespace
