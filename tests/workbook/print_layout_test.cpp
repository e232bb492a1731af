#include <gtest/gtest.h>

#include <cmath>

#include "assistant_fixture.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"

using testing_support::Assistant;
using testing_support::options;
using testing_support::TempDir;

namespace {
host::Sheet& scratch(Assistant& a) {
  host::Sheet& s = a.book.add_sheet();
  s.set_name("scratch");
  s.select();
  return s;
}
}  // namespace

// Slips of a heading and a student row: each page holds whole slips, as many as fit,
// and the breaks are kept in the saved file.
TEST(PrintLayout, PageBreaksFallBetweenSlips) {
  TempDir dir("slip_breaks");
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = scratch(a);
  constexpr std::int32_t kSlips = 100;
  for (std::int32_t r = 1; r <= 2 * kSlips; ++r) {
    s.set_value(r, 1, r % 2 ? "姓名" : "张三");
    s.set_row_height(r, r % 2 ? 15 : 24.75);  // a heading on two lines is taller
  }
  report_util::MyFunction().PageSet();
  for (int zoom : {100, 55}) {
    host::PageSetup page = s.page_setup();
    page.print_title_rows = "$1:$1";
    page.zoom = zoom;
    s.set_page_setup(page);
    report_util::break_between_slips(s, 1, 2 * kSlips, 2);
    page = s.page_setup();
    EXPECT_EQ(page.print_title_rows, "");
    ASSERT_FALSE(page.row_breaks.empty());
    const double room = report_util::printable_height(page) * 100 / zoom;
    const double slip = (15 + 24.75);
    const auto per_page = static_cast<std::int32_t>(std::floor(room * 0.97 / slip));
    std::int32_t top = 1;
    for (std::int32_t b : page.row_breaks) {
      EXPECT_EQ(b % 2, 1) << "a break inside a slip at row " << b;
      EXPECT_EQ((b - top) / 2, per_page) << "zoom " << zoom << " page from row " << top;
      top = b;
    }
    EXPECT_LE((2 * kSlips + 1 - top) / 2, per_page);
  }
  const std::vector<std::int32_t> breaks = s.page_setup().row_breaks;
  s.copy(host::Rect::all());
  host::Workbook& out = a.host.add_workbook();
  out.active_sheet().paste(1, 1);
  host::PageSetup page = out.active_sheet().page_setup();
  page.row_breaks = breaks;
  out.active_sheet().set_page_setup(page);
  out.save_as(dir.str() + "/条.xlsx");
  app::ScriptedUi ui;
  app::EngineHost reader(ui);
  EXPECT_EQ(reader.open(dir.str() + "/条.xlsx").sheet(1).page_setup().row_breaks, breaks);
  EXPECT_TRUE(ui.records.empty()) << "the breaks were reported as content not kept";
}

// Columns show bold totals whole, long names wrap at the limit with their rows raised,
// and a column never narrows.
TEST(PrintLayout, ColumnsFitWhatTheyShow) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = scratch(a);
  for (std::int32_t c = 1; c <= 3; ++c) s.set_column_width(c, c == 3 ? 20 : 5.29);
  s.set_value(1, 1, 39);
  s.set_value(2, 1, 1280);
  host::FontChange bold;
  bold.bold = true;
  bold.size = 10;
  s.set_font(host::Rect::cell(2, 1), bold);
  const std::string long_name = "高一理科创新人才培养实验一班";
  s.set_value(1, 2, long_name);
  s.set_value(1, 3, "1");
  report_util::fit_columns(s, {1, 1, 2, 3}, 12);
  const double total = report_util::needed_width("1280", s.format(2, 1).font);
  EXPECT_GE(s.column_width(1), total);
  EXPECT_GT(total, 5.29) << "a bold four-digit total needs more than its template column";
  EXPECT_DOUBLE_EQ(s.column_width(2), 12);
  EXPECT_TRUE(s.format(1, 2).wrap);
  const double lines =
      std::ceil((report_util::needed_width(long_name, s.format(1, 2).font) - 1) / 11);
  EXPECT_GE(lines, 2);
  EXPECT_GE(s.row_height(1), lines * s.format(1, 2).font.size * 1.2);
  EXPECT_FALSE(s.format(2, 1).wrap);
  EXPECT_DOUBLE_EQ(s.column_width(3), 20);
}

// Each column takes the decimals of its most precise number; percentages keep theirs.
TEST(PrintLayout, OneNumberFormatPerColumn) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = scratch(a);
  const double averages[] = {95, 94.8, 99, 101.45};
  for (std::int32_t r = 1; r <= 4; ++r) {
    s.set_value(r, 1, averages[r - 1]);
    s.set_value(r, 2, r);            // ranks
    s.set_value(r, 3, 1.0 / 3 * r);  // long fractions stop at two decimals
    s.set_value(r, 4, 0.125 * r);
  }
  s.set_value(5, 1, "合计");
  s.set_number_format({1, 4, 4, 4}, "0.00%");
  report_util::uniform_decimals(s, {1, 1, 5, 4});
  EXPECT_EQ(s.text(1, 1), "95.00");
  EXPECT_EQ(s.text(2, 1), "94.80");
  EXPECT_EQ(s.text(4, 1), "101.45");
  EXPECT_EQ(s.text(5, 1), "合计");
  EXPECT_EQ(s.text(3, 2), "3");
  EXPECT_EQ(s.format(3, 2).number_format, "0");
  EXPECT_EQ(s.text(1, 3), "0.33");
  EXPECT_EQ(s.text(1, 4), "12.50%");
}
