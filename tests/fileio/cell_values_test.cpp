// Values that the writing library cannot express itself: error cells, boolean
// formula results, numbers that need all 17 digits and texts whose escapes make them
// longer than the library takes.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::ErrorCode;
using engine::Value;

std::string sheet_xml(const std::string& path) {
  return entry_data(unzip(path), "xl/worksheets/sheet1.xml");
}

TEST(CellValues, ErrorsBooleansAndFullPrecisionNumbersAreWrittenAsValues) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  const double mean = (42.8 + 52.9) / 2;  // 47.849999999999994: 16 digits read back wrong
  const double third = 1.0 / 3;
  s.set_value(1, 1, Value::error(ErrorCode::Div0));
  s.set_value(2, 1, Value(mean));
  s.set_value(3, 1, Value(third));
  s.set_value(4, 1, Value(0.1 + 0.2));
  s.set_formula(1, 2, "=1/0");
  s.set_formula(2, 2, "=A2*1");
  s.set_formula(3, 2, "=A3>0");
  std::string path = dir.path("v.xlsx");
  fileio::save_workbook(wb, path);

  std::string xml = sheet_xml(path);
  EXPECT_NE(xml.find("<c r=\"A1\" s=\"1\" t=\"e\"><v>#DIV/0!</v></c>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<f>#DIV/0!</f>"), std::string::npos) << "no formula of the error";
  EXPECT_NE(xml.find("<f>1/0</f><v>#DIV/0!</v>"), std::string::npos);
  EXPECT_NE(xml.find("<v>47.849999999999994</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"B3\" s=\"1\" t=\"b\"><f>A3&gt;0</f><v>1</v></c>"), std::string::npos)
      << xml;

  auto back = fileio::read_xlsx(app, path);
  const engine::Sheet& r = back->sheet(0);
  EXPECT_EQ(r.value(1, 1), Value::error(ErrorCode::Div0));
  EXPECT_FALSE(r.has_formula(1, 1));
  EXPECT_EQ(r.value(2, 1).number(), mean);
  EXPECT_EQ(r.value(3, 1).number(), third);
  EXPECT_EQ(r.value(4, 1).number(), 0.1 + 0.2);
  EXPECT_EQ(r.value(2, 2).number(), mean);
  EXPECT_EQ(r.value(3, 2), Value::boolean(true));
}

TEST(CellValues, TextsAreKeptUpToTheCellLimitCountedInCharacters) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  // 15,000 characters that the file stores as "_x0001_" (seven each), with markup.
  std::string controls;
  for (int i = 0; i < 5000; ++i) controls += "\x01<&";
  const std::string at_limit = std::string(fileio::kMaxCellChars - 1, 'a') + "字";
  const std::string too_long = std::string(40000, 'b');
  s.set_value(1, 1, Value(controls));
  s.set_value(2, 1, Value(at_limit));
  s.set_value(3, 1, Value(too_long));
  s.set_formula(4, 1, "=LEN(A1)");

  const auto cut = fileio::texts_cut_on_save(wb);
  ASSERT_EQ(cut.size(), 1u) << "only the text past the limit is named";
  EXPECT_NE(cut[0].find("单元格 A3 的文字有 40000 个字符，单元格最多保存 32767 个"),
            std::string::npos)
      << cut[0];

  std::string path = dir.path("t.xlsx");
  fileio::save_workbook(wb, path);
  auto back = fileio::read_xlsx(app, path);
  const engine::Sheet& r = back->sheet(0);
  EXPECT_EQ(r.value(1, 1).text(), controls);
  EXPECT_EQ(r.value(2, 1).text(), at_limit);
  EXPECT_EQ(r.value(3, 1).text(), std::string(fileio::kMaxCellChars, 'b'));
  EXPECT_EQ(r.value(4, 1).number(), 15000);
  EXPECT_TRUE(fileio::texts_cut_on_save(*back).empty());
}

}  // namespace
