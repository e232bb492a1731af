#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "assistant_fixture.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "report_util/page_fit.hpp"

using testing_support::Assistant;
using testing_support::options;
using testing_support::TempDir;

namespace {
// A scratch sheet in the assistant workbook, made active.
host::Sheet& scratch(Assistant& a) {
  host::Sheet& s = a.book.add_sheet();
  s.set_name("scratch");
  s.select();
  return s;
}
}  // namespace

TEST(MyFunction, TotalRowAndTotalNumber) {
  Assistant a;
  host::Sheet& s = scratch(a);
  for (int r = 1; r <= 12; ++r) s.set_value(r, 2, r);
  s.set_value(17, 4, "末");
  s.set_value(14, 2, 0);  // the number 0 is an empty cell
  report_util::MyFunction f;
  EXPECT_EQ(f.TotalRow().to_int32(), 17);
  EXPECT_EQ(s.active_cell(), std::make_pair(17, 4));
  std::int16_t col = 2;
  EXPECT_EQ(f.TotalNumber(col).to_int32(), 12);
  std::int16_t empty_col = 3;
  EXPECT_THROW(f.TotalNumber(empty_col), host::HostError);
}

TEST(MyFunction, DelEmptyRowDeletesBottomUp) {
  Assistant a;
  host::Sheet& s = scratch(a);
  for (int r = 1; r <= 10; ++r) {
    s.set_value(r, 1, std::string("r").append(std::to_string(r)));
    s.set_value(r, 2, r);
  }
  s.clear_contents({5, 2, 6, 2});
  s.set_value(8, 2, 0);
  s.clear_contents({1, 2, 1, 2});  // above the given row: stays
  std::int16_t col = 2, row = 3;
  EXPECT_TRUE(report_util::MyFunction().DelEmptyRow(col, row).is_empty());
  EXPECT_EQ(s.value(5, 1), host::Value("r7"));
  EXPECT_EQ(s.value(6, 1), host::Value("r9"));
  EXPECT_EQ(s.value(7, 1), host::Value("r10"));
  EXPECT_EQ(s.value(1, 1), host::Value("r1"));
  EXPECT_TRUE(s.value(8, 1).is_empty());
}

TEST(MyFunction, FormatsTableLinesAndPageSetup) {
  Assistant a;
  host::Sheet& s = scratch(a);
  s.set_value(1, 1, "标题");
  s.merge({1, 1, 1, 3}, true);
  host::FontChange big;
  big.size = 20;
  big.underline = host::Underline::Single;
  s.set_font({1, 1, 1, 1}, big);
  report_util::MyFunction f;
  f.FontHVcenter();
  host::CellFormat fmt = s.format(1, 1);
  EXPECT_EQ(fmt.font.name, "宋体");
  EXPECT_EQ(fmt.font.size, 10);
  EXPECT_EQ(fmt.font.underline, host::Underline::None);
  EXPECT_EQ(fmt.horizontal, host::HAlign::Center);
  EXPECT_EQ(fmt.vertical, host::VAlign::Center);
  EXPECT_TRUE(fmt.shrink_to_fit);
  EXPECT_EQ(s.format(500, 40).font.name, "宋体");

  s.select_range({2, 2, 4, 4});
  f.TableLine();
  EXPECT_EQ(s.border(2, 2, host::BorderIndex::EdgeTop).weight, host::BorderWeight::Thin);
  EXPECT_EQ(s.border(2, 2, host::BorderIndex::EdgeLeft).line, host::LineStyle::Continuous);
  // Between B3 and C3 runs an inside line: hairline.
  EXPECT_EQ(s.border(3, 3, host::BorderIndex::EdgeLeft).weight, host::BorderWeight::Hairline);
  EXPECT_EQ(s.border(5, 2, host::BorderIndex::EdgeTop).line, host::LineStyle::None);

  f.PageSet();
  host::PageSetup p = s.page_setup();
  EXPECT_EQ(p.paper_size, 9);
  EXPECT_TRUE(p.center_horizontally);
  EXPECT_EQ(p.left_footer, "&\"宋体,倾斜\"&6岚舟成绩分析助手");
  EXPECT_EQ(p.right_footer, "&8页码：&P/&N");
  EXPECT_NEAR(p.left_margin, 28.08, 1e-9);
  EXPECT_NEAR(p.top_margin, 56.16, 1e-9);
  EXPECT_NEAR(p.footer_margin, 28.08, 1e-9);
}

TEST(MyFunction, PathComponentKeepsUserTextInsideOneFolder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"期中考试", "期中考试"}, {"../../etc/passwd", "etcpasswd"},    {"..", ""},
      {"高一/1班", "高一1班"},  {"a\\b:c*d?e\"f<g>h|i", "abcdefghi"}, {"  .隐藏 ", "隐藏"},
      {"tab\there", "tabhere"},
  };
  for (const auto& c : cases) EXPECT_EQ(report_util::path_component(c.in), c.out) << c.in;
  std::string longname;
  for (int i = 0; i < 100; ++i) longname += "长";
  std::string cut = report_util::path_component(longname);
  EXPECT_LE(cut.size(), 200u);
  EXPECT_EQ(cut.size() % 3, 0u);  // never inside a character
  EXPECT_EQ(report_util::with_workbook_extension("a/报表"), "a/报表.xlsx");
  EXPECT_EQ(report_util::with_workbook_extension("a/报表.XLSX"), "a/报表.XLSX");
}

TEST(MyFunction, ReportFolderBesideTheWorkbookAsOneComponent) {
  TempDir dir("my_pre_dir");
  struct Case {
    const char* exam;
    const char* folder;
  } cases[] = {{"期中考试", "期中考试"},
               {"../../逃出去", "逃出去"},
               {"", "未命名考试"},
               {"..", "未命名考试"}};
  for (const auto& c : cases) {
    Assistant a(options({"一班"}, {"语文"}, c.exam));
    a.host.set_display_alerts(false);
    a.book.save_as(dir.str() + "/助手.xlsx");
    report_util::MyFunction f;
    std::string first = f.MyPreDir().to_text();
    EXPECT_EQ(first, dir.str() + "/" + c.folder + "/") << c.exam;
    EXPECT_TRUE(std::filesystem::is_directory(first)) << c.exam;
    EXPECT_EQ(f.MyPreDir().to_text(), first);
  }
  // Nothing was made outside the workbook's folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path.parent_path().parent_path() / "逃出去"));
}

TEST(MyFunction, ReportSaveAsCopiesTheActiveSheetIntoANewWorkbook) {
  TempDir dir("report_save_as");
  Assistant a(options({"一班"}, {"语文"}));
  a.book.save_as(dir.str() + "/助手.xlsx");
  a.host.set_sheets_in_new_workbook(1);  // as the start-up leaves it
  report_util::MyFunction f;
  std::string folder = f.MyPreDir().to_text();
  host::Sheet& s = scratch(a);
  s.set_value(1, 1, "第一中学期中考试高一/1班成绩表");
  s.set_value(2, 2, 95);
  std::string name = folder + s.value(1, 1).as_text();
  a.host.set_display_alerts(true);
  f.ReportSaveAs(name);
  std::string file = folder + "第一中学期中考试高一1班成绩表.xlsx";
  EXPECT_TRUE(std::filesystem::exists(file));
  host::Workbook& report = a.host.active_workbook();
  EXPECT_NE(&report, &a.book);
  EXPECT_EQ(report.sheet_count(), 1);
  EXPECT_EQ(report.active_sheet().value(2, 2), host::Value(95));
  EXPECT_TRUE(a.host.display_alerts());
  report.close();

  // A second save under the same name replaces the first without a question.
  s.select();
  s.set_value(2, 2, 60);
  auto boxes = a.ui.records.size();
  f.ReportSaveAs(name);
  EXPECT_EQ(a.ui.records.size(), boxes);
  a.host.active_workbook().close();
  app::ScriptedUi ui;
  app::EngineHost reader(ui);
  EXPECT_EQ(reader.open(file).sheet(1).value(2, 2), host::Value(60));
}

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

// Neighbouring columns alike take their format together, and only where numbers are:
// rows of headings between the numbers (as on slips) keep theirs.
TEST(PrintLayout, NumberFormatsBetweenHeadingRows) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = scratch(a);
  for (std::int32_t r = 1; r <= 6; r += 2) {
    s.set_values({r, 1, r, 4}, {1, 4, {"语文", "数学", "平均", "名次"}});
    s.set_values({r + 1, 1, r + 1, 4}, {1, 4, {90.0, 85.0, 87.5, static_cast<double>(r)}});
  }
  s.set_value(6, 2, "缺考");  // the second column no longer matches the first
  report_util::uniform_decimals(s, {1, 1, 6, 4});
  for (std::int32_t r = 1; r <= 6; r += 2)
    for (std::int32_t c = 1; c <= 4; ++c) EXPECT_EQ(s.format(r, c).number_format, "General");
  for (std::int32_t r : {2, 4, 6}) {
    EXPECT_EQ(s.text(r, 1), "90") << r;
    EXPECT_EQ(s.text(r, 3), "87.5") << r;
    EXPECT_EQ(s.format(r, 4).number_format, "0") << r;
  }
  EXPECT_EQ(s.text(2, 2), "85");
  EXPECT_EQ(s.format(6, 2).number_format, "General");
}

// A tall area is looked at a band of rows at a time: a column's decimals and its runs
// of numbers carry across the bands, and neighbouring columns whose runs differ each
// keep their own.
TEST(PrintLayout, NumberFormatsOfATallArea) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = scratch(a);
  constexpr std::int32_t kRows = 40'000;  // more than one band of three columns
  host::Grid g{kRows, 3, std::vector<host::Value>(static_cast<std::size_t>(kRows) * 3)};
  for (std::int32_t r = 0; r < kRows; ++r) {
    g.at(r, 0) = static_cast<double>(r % 100);
    g.at(r, 1) = static_cast<double>(r % 7);
    g.at(r, 2) = static_cast<double>(r % 5);
  }
  g.at(38'999, 0) = 12.5;           // the only decimal, far down
  g.at(19'999, 1) = "缺考";         // splits the second column's run
  g.at(29'999, 2) = host::Value();  // and the third's elsewhere
  s.set_values({1, 1, kRows, 3}, g);
  report_util::uniform_decimals(s, {1, 1, kRows, 3});
  for (std::int32_t r : {1, 20'000, 32'768, 32'769, 39'000, kRows}) {
    EXPECT_EQ(s.format(r, 1).number_format, "0.0") << r;
    EXPECT_EQ(s.format(r, 2).number_format, r == 20'000 ? "General" : "0") << r;
    EXPECT_EQ(s.format(r, 3).number_format, "0") << r;
  }
  EXPECT_EQ(s.format(30'000, 3).number_format, "General");
  EXPECT_EQ(s.format(30'000, 2).number_format, "0");
  EXPECT_EQ(s.text(39'000, 1), "12.5");
  EXPECT_EQ(s.text(kRows, 1), "99.0");
}
