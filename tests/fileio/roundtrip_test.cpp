// A workbook using every part of the model, written and read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/piece_deflate.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

using engine::Value;

TEST(RoundTrip, EveryFeatureSurvivesWriteAndRead) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  build_feature_workbook(wb);
  std::string path = dir.path("all.xlsx");
  fileio::save_workbook(wb, path);
  EXPECT_TRUE(wb.saved);
  EXPECT_EQ(wb.name(), "all.xlsx");

  auto back = fileio::read_xlsx(app, path);
  expect_same_workbook(wb, *back);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
}

}  // namespace

namespace {

// Texts that XML cannot carry as they stand, or that readers would change.
const std::vector<std::string> kAwkwardTexts = {
    "a\vb",
    "\x01\x0c\x1b",
    "line\r\nbreak\rend",
    "tab\there\nnext",
    "_x0041_",
    "_x005F_x0041_ and _x",
    "_x0041\x1f",
    "_x12345",
    "  spaces  ",
    "<&>\"'",
    "\xEF\xBF\xBE",
    "高一(1)班\x02",
    std::string("nul\0in", 6),
};

TEST(RoundTrip, AwkwardTextsReadBackAsTyped) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  wb.rename_sheet(s, "a_x0041_'b");
  std::int32_t row = 1;
  for (const std::string& t : kAwkwardTexts) {
    s.set_value(row, 1, Value(t));
    s.set_formula(row, 2, "=A" + std::to_string(row));  // a formula's text result
    s.set_comment(row, 3, engine::Comment{t, t});
    ++row;
  }
  s.set_formula(row, 1, "=\"x\x01y\"");  // control character inside a formula
  engine::Sheet& hidden = wb.add_sheet_after(s, "隐藏&<_x0041_>\"");
  hidden.visibility = engine::Visibility::VeryHidden;
  wb.activate(s);
  hidden.buttons.push_back({"btn_x0041_", "确定\x01", "macro&", true});
  s.page_setup.left_header = "head\x01";
  s.page_setup.center_footer = "foot\v";
  std::string path = dir.path("awkward.xlsx");
  fileio::save_workbook(wb, path);

  auto back = fileio::read_xlsx(app, path);
  engine::Sheet& b = back->sheet(0);
  EXPECT_EQ(b.name(), "a_x0041_'b");
  for (std::int32_t r = 1; r < row; ++r) {
    const std::string& t = kAwkwardTexts[static_cast<std::size_t>(r - 1)];
    EXPECT_EQ(b.value(r, 1), Value(t)) << r;
    EXPECT_EQ(b.value(r, 2), Value(t)) << r;
    ASSERT_TRUE(b.comments().count({r, 3})) << r;
    EXPECT_EQ(b.comments().at({r, 3}).text, t) << r;
    EXPECT_EQ(b.comments().at({r, 3}).author, t) << r;
  }
  EXPECT_EQ(b.value(row, 1), Value("x\x01y"));
  engine::Sheet* h = back->find_sheet("隐藏&<_x0041_>\"");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->visibility, engine::Visibility::VeryHidden);
  ASSERT_EQ(h->buttons.size(), 1u);
  EXPECT_EQ(h->buttons[0].name, "btn_x0041_");
  EXPECT_EQ(h->buttons[0].caption, "确定\x01");
  EXPECT_EQ(b.page_setup.left_header, "head\x01");
  EXPECT_EQ(b.page_setup.center_footer, "foot\v");
}

TEST(RoundTrip, InvalidUtf8IsWrittenAsReplacementCharacters) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  wb.sheet(0).set_value(1, 1, Value("ok\xC3(\xFF end"));
  std::string path = dir.path("bytes.xlsx");
  fileio::save_workbook(wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).value(1, 1), Value("ok\xEF\xBF\xBD(\xEF\xBF\xBD end"));
}

}  // namespace

namespace {

// The <col min max> spans of the first sheet's part, in order.
std::vector<std::pair<int, int>> column_spans(const std::string& file) {
  std::string xml = fileio::ZipReader::open_file(file)->read("xl/worksheets/sheet1.xml");
  std::vector<std::pair<int, int>> spans;
  static const std::regex col("<col min=\"(\\d+)\" max=\"(\\d+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), col); it != std::sregex_iterator();
       ++it)
    spans.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return spans;
}

TEST(RoundTrip, ColumnsAreWrittenAsRunsOfEqualColumns) {
  using engine::Style;
  Style fill;
  fill.fill = {true, engine::Color::from_rgb(0xDDEBF7)};
  Style font;
  font.font.name = "仿宋";
  struct Case {
    const char* what;
    bool sheet_wide;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      // Columns 2-3 alike, 4 formatted, 5 untouched, 6 its own width.
      {"own widths and formats only", false, {{2, 3}, {4, 4}, {6, 6}}},
      // The sheet-wide format covers every column, the untouched ones in runs.
      {"a sheet-wide format", true, {{1, 1}, {2, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 16384}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    engine::Application app;
    engine::Workbook& wb = app.add_workbook();
    engine::Sheet& s = wb.sheet(0);
    if (c.sheet_wide) s.set_sheet_style(engine::intern_style(font));
    for (int col : {2, 3, 4}) s.set_column_width(col, 10);
    s.set_column_style(4, engine::intern_style(fill));
    s.set_column_width(6, 12);
    const std::string path = dir.path("cols.xlsx");
    fileio::save_workbook(wb, path);
    EXPECT_EQ(column_spans(path), c.spans);
    auto back = fileio::read_xlsx(app, path);
    expect_same_workbook(wb, *back);
  }
}

}  // namespace

namespace {

// Large workbooks are written row by row, texts in their cells: the file must read
// back the same as one written whole, whatever the sheets hold.
TEST(RoundTrip, RowByRowHoldsWhatWholeHolds) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  build_feature_workbook(wb);
  engine::Sheet& s = wb.sheet(0);
  s.unprotect("abc");
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    wb.sheet(i).unmerge(engine::Rect{1, 1, engine::kMaxRows, engine::kMaxCols});
    wb.sheet(i).clear_comments(engine::Rect{1, 1, engine::kMaxRows, engine::kMaxCols});
  }
  const std::int32_t from = s.used_range().bottom + 2;
  std::int32_t row = from;
  for (const std::string& t : kAwkwardTexts) {
    s.set_value(row, 1, Value(t));
    s.set_formula(row, 2, "=A" + std::to_string(row));
    s.set_value(row, 3, 1.0 / 3 * row);  // needs all 17 digits
    ++row;
  }
  s.set_row_height(row + 3, 30);  // rows of their own past the last cell
  s.set_row_height(row + 1, 8);
  s.protect("abc", true);

  const std::string whole = dir.path("whole.xlsx"), rows = dir.path("rows.xlsx");
  fileio::prepare_xlsx(wb, whole, fileio::LinkAtPath::Follow, 0777, fileio::CellStorage::Whole)
      ->finish();
  fileio::prepare_xlsx(wb, rows, fileio::LinkAtPath::Follow, 0777, fileio::CellStorage::RowByRow)
      ->finish();
  const std::string part = fileio::ZipReader::open_file(rows)->read("xl/worksheets/sheet1.xml");
  EXPECT_NE(part.find("t=\"inlineStr\""), std::string::npos);  // written row by row indeed

  auto back_whole = fileio::read_xlsx(app, whole);
  auto back_rows = fileio::read_xlsx(app, rows);
  expect_same_workbook(wb, *back_rows);
  expect_same_workbook(*back_whole, *back_rows);
  for (std::int32_t r = from; r < row; ++r) {
    const std::string& t = kAwkwardTexts[static_cast<std::size_t>(r - from)];
    EXPECT_EQ(back_rows->sheet(0).value(r, 1), Value(t)) << r;
    EXPECT_EQ(back_rows->sheet(0).value(r, 2), Value(t)) << r;
  }
}

// A sheet of several megabytes is deflated in pieces on several threads; the file holds
// it whole, its checksum and size right.
TEST(RoundTrip, ALargeSheetDeflatedInPiecesReadsBackWhole) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  constexpr std::int32_t kRows = 40'000;
  for (std::int32_t r = 1; r <= kRows; ++r) {
    s.set_value(r, 1, Value(r * 0.5));
    s.set_value(r, 2, Value("学生" + std::to_string(r)));
    s.set_value(r, 3, Value(static_cast<double>(r % 150)));
  }
  const std::string path = dir.path("large.xlsx");
  fileio::write_xlsx(wb, path);
  const std::string part = fileio::ZipReader::open_file(path)->read("xl/worksheets/sheet1.xml");
  ASSERT_GT(part.size(), 2 * fileio::PieceDeflater::kPieceBytes) << "more than one piece";
  auto back = fileio::read_xlsx(app, path);
  const engine::Sheet& b = back->sheet(0);
  ASSERT_EQ(b.used_range().bottom, kRows);
  for (std::int32_t r = 1; r <= kRows; ++r) {
    ASSERT_EQ(b.value(r, 1), Value(r * 0.5)) << r;
    ASSERT_EQ(b.value(r, 2), Value("学生" + std::to_string(r))) << r;
    ASSERT_EQ(b.value(r, 3), Value(static_cast<double>(r % 150))) << r;
  }
}

// Merged areas need the whole sheet at once: such a workbook is written whole.
TEST(RoundTrip, MergedAreasKeepTheWholeSheet) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  build_feature_workbook(wb);
  const std::string path = dir.path("merged.xlsx");
  fileio::prepare_xlsx(wb, path, fileio::LinkAtPath::Follow, 0777, fileio::CellStorage::RowByRow)
      ->finish();
  auto back = fileio::read_xlsx(app, path);
  expect_same_workbook(wb, *back);
}

}  // namespace
