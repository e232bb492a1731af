// A workbook using every part of the model, written and read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"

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
