#include "reports/rpt_better.hpp"

#include <gtest/gtest.h>

#include "better/better_fixture.hpp"

namespace better_test {
namespace {

using testing_support::row_texts;

constexpr const char* kScoreFile = "青山中学期中优秀学生名册（按总分）.xlsx";
constexpr const char* kRankFile = "青山中学期中优秀学生名册（按名次）.xlsx";

class RosterTest : public BetterTest {
 protected:
  // The band statistics as the report holds them, found below the caption.
  struct Stats {
    std::int32_t caption_row = 0;
    V heading;
    std::vector<V> rows;  // band rows and the grand-total row
  };
  static Stats stats_of(host::Sheet& s) {
    Stats out;
    const std::int32_t bottom = s.used_range().bottom;
    for (std::int32_t r = 1; r <= bottom && !out.caption_row; ++r)
      if (s.value(r, 4) == host::Value("优秀学生分段统计表")) out.caption_row = r;
    if (!out.caption_row) return out;
    const std::int32_t right = s.used_range().right;
    std::int32_t cols = 1;
    while (cols < right && !s.value(out.caption_row + 1, cols + 1).is_empty()) ++cols;
    out.heading = row_texts(s, out.caption_row + 1, cols);
    for (std::int32_t r = out.caption_row + 2; r <= bottom; ++r)
      out.rows.push_back(row_texts(s, r, cols));
    return out;
  }

  // The statistics worked out from the raw scores: every band in limit order, 0 where
  // nobody reached it; classes in pinyin order (those with top students only).
  static Stats expected_stats(const std::vector<RawStudent>& raw, const Standard& st,
                              const V& class_order) {
    const auto bands = expected_bands(raw, st);
    V labels;
    double from = 1;
    for (const host::Value& v : st.limits) {
      if (v.is_empty_cell()) break;
      const std::string t = v.as_text();
      labels.push_back(st.kind == "总分" ? t + "分"
                                         : "前" + host::Value(from).as_text() + "-" + t + "名");
      from = v.number() + 1;
    }
    V classes;
    for (const std::string& c : class_order)
      for (const RawStudent& s : raw)
        if (bands.count(s.name) && s.cls == c &&
            std::find(classes.begin(), classes.end(), c) == classes.end())
          classes.push_back(c);
    Stats out;
    out.heading = {st.kind == "总分" ? "分数线" : "名次段"};
    for (const auto& c : classes) out.heading.push_back(c);
    out.heading.push_back("总计");
    std::vector<int> column_totals(classes.size() + 1, 0);
    for (std::size_t b = 0; b < labels.size(); ++b) {
      V row{labels[b]};
      int band_total = 0;
      for (std::size_t c = 0; c < classes.size(); ++c) {
        int n = 0;
        for (const RawStudent& s : raw)
          if (s.cls == classes[c] && bands.count(s.name) && bands.at(s.name) == b) ++n;
        row.push_back(std::to_string(n));
        band_total += n;
        column_totals[c] += n;
      }
      row.push_back(std::to_string(band_total));
      column_totals.back() += band_total;
      out.rows.push_back(row);
    }
    V total{"总计"};
    for (int n : column_totals) total.push_back(std::to_string(n));
    out.rows.push_back(total);
    return out;
  }
};

const V kPinyinClasses = {"二班", "三班", "四班", "一班"};

TEST_F(RosterTest, ScoreLinesGiveRosterAndBandStatistics) {
  const auto raw = raw_students();
  const Standard st{"总分", {150, 90}};
  open_with(raw, st);
  const V sheets = sheet_names();
  reports::clsRptBetter().RptBetter();

  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(files(), V{kScoreFile});
  EXPECT_EQ(sheet_names(), sheets);  // neither `classes` nor the pivot's sheet is left
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  host::Sheet& s = read_back(kScoreFile);
  EXPECT_EQ(s.value(1, 1), host::Value("青山中学期中优秀学生名册"));
  EXPECT_EQ(row_texts(s, 2, 8),
            (V{"序号", "班级", "姓名", "语文", "数学", "总分", "平均分", "校名次"}));
  // 赵六 is exactly on 150 and 孙八 on 90; 钱七 (149) is in the second band, 吴十 (89) out.
  EXPECT_EQ(row_texts(s, 3, 8), (V{"1", "一班", "王五", "100", "95", "195", "97.5", "1"}));
  EXPECT_EQ(row_texts(s, 4, 8), (V{"2", "二班", "李四", "85", "85", "170", "85", "2"}));
  EXPECT_EQ(row_texts(s, 5, 8), (V{"3", "二班", "张三", "90", "80", "170", "85", "2"}));
  EXPECT_EQ(row_texts(s, 6, 8), (V{"4", "一班", "赵六", "75", "75", "150", "75", "4"}));
  EXPECT_EQ(row_texts(s, 7, 8), (V{"5", "一班", "钱七", "80", "69", "149", "74.5", "5"}));
  EXPECT_EQ(row_texts(s, 8, 8), (V{"6", "三班", "孙八", "50", "40", "90", "45", "6"}));
  // Two empty rows, the caption, then the table; the label column is empty above it.
  const Stats got = stats_of(s);
  EXPECT_EQ(got.caption_row, 11);
  for (std::int32_t r = 1; r <= 10; ++r) EXPECT_TRUE(s.value(r, 9).is_empty()) << r;
  const Stats want = expected_stats(raw, st, kPinyinClasses);
  EXPECT_EQ(got.heading, want.heading);  // no column for 四班
  EXPECT_EQ(got.rows, want.rows);        // 150分 before 90分 although "1290" < "11150"
  EXPECT_EQ(got.rows.front().front(), "150分");

  const host::CellFormat caption = s.format(11, 4);
  EXPECT_EQ(caption.font.name, "华文中宋");
  EXPECT_EQ(caption.font.size, 14);
  EXPECT_TRUE(caption.font.bold);
  EXPECT_FALSE(caption.shrink_to_fit);
  const host::CellFormat title = s.format(1, 1);
  EXPECT_EQ(title.font.size, 16);
  EXPECT_EQ(s.format(1, 8).horizontal, host::HAlign::CenterAcrossSelection);
  EXPECT_EQ(s.format(13, 2).font.name, "宋体");

  // Lines round the roster (A2:H8) and round the statistics (A12:E15).
  const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
  EXPECT_EQ(s.border(2, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(s.border(8, 8, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(s.border(8, 8, host::BorderIndex::EdgeRight), thin);
  EXPECT_EQ(s.border(12, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(s.border(15, 5, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(s.border(15, 5, host::BorderIndex::EdgeRight), thin);
  EXPECT_EQ(s.border(9, 1, host::BorderIndex::EdgeBottom).line, host::LineStyle::None);

  const host::PageSetup page = s.page_setup();
  EXPECT_EQ(page.orientation, host::Orientation::Portrait);
  EXPECT_EQ(page.print_title_rows, "$1:$2");
  EXPECT_EQ(page.paper_size, 9);
}

// Bands, ties and lists checked against the figures worked out from the raw scores.
TEST_F(RosterTest, BandsFollowTheLimitsAsListed) {
  struct Case {
    const char* what;
    Standard st;
    const char* file;
    bool asks = false;  // the limits are out of order: the question comes, No keeps them
  } cases[] = {
      {"wrong order: the first line takes all", {"总分", {90, 150}}, kScoreFile, true},
      {"a band nobody reaches keeps the labels", {"总分", {195, 180, 150}}, kScoreFile},
      {"the first line reached by nobody", {"总分", {999, 150}}, kScoreFile},
      {"the list ends at 0", {"总分", {150, 0, 90}}, kScoreFile},
      {"a tie on the last rank is in", {"名次", {2, 4}}, kRankFile},
      {"everybody placed before the limits run out", {"名次", {3, 100, 200}}, kRankFile},
  };
  const auto raw = raw_students();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_with(raw, c.st);
    const std::size_t before = boxes().size();
    reports::clsRptBetter().RptBetter();
    ASSERT_EQ(boxes().size() - before, c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(boxes().back().answer, "no");
    }
    host::Sheet& s = read_back(c.file);
    const Stats got = stats_of(s);
    const Stats want = expected_stats(raw, c.st, kPinyinClasses);
    EXPECT_EQ(got.heading, want.heading);
    EXPECT_EQ(got.rows, want.rows);
    std::size_t limits = 0;
    while (limits < c.st.limits.size() && !c.st.limits[limits].is_empty_cell()) ++limits;
    EXPECT_EQ(got.rows.size(), limits + 1);  // every band that is set, reached or not
    // The roster: the students of the bands, none else, in total order, numbered.
    const auto bands = expected_bands(raw, c.st);
    ASSERT_EQ(got.caption_row, 2 + static_cast<std::int32_t>(bands.size()) + 3);
    double previous = 1e9;
    for (std::int32_t r = 3; r < got.caption_row - 2; ++r) {
      EXPECT_EQ(s.value(r, 1), host::Value(r - 2));
      EXPECT_EQ(bands.count(s.value(r, 3).as_text()), 1u) << s.value(r, 3).as_text();
      EXPECT_LE(s.value(r, 6).number(), previous);
      previous = s.value(r, 6).number();
    }
    s.workbook().close();
    book_->close();
  }
}

// More classes than the roster has columns: the band table stands in blocks as wide as
// the roster, each with the band labels, so the page keeps the roster's print scale.
TEST_F(RosterTest, ManyClassesWrapTheBandTableIntoBlocks) {
  std::vector<RawStudent> raw;
  V order;
  for (int k = 1; k <= 9; ++k) {
    const std::string cls = std::to_string(k) + "班";
    raw.push_back({cls, "学生" + std::to_string(k), {{50.0 + k}, {50}}});
    order.push_back(cls);
  }
  const Standard st{"总分", {100}};
  open_with(raw, st);
  reports::clsRptBetter().RptBetter();
  host::Sheet& s = read_back(kScoreFile);
  const Stats want = expected_stats(raw, st, order);  // label, nine classes, 总计
  ASSERT_EQ(want.heading.size(), 11u);
  const std::int32_t width = 8;  // 序号 to 校名次
  const Stats got = stats_of(s);
  std::int32_t top = got.caption_row + 1;
  for (std::size_t from = 1; from < want.heading.size(); from += width - 1) {
    const std::size_t to = std::min(want.heading.size(), from + width - 1);
    const auto cols = static_cast<std::int32_t>(to - from + 1);
    auto block = [&](const V& row) {
      V out{row.front()};
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(from),
                 row.begin() + static_cast<std::ptrdiff_t>(to));
      return out;
    };
    EXPECT_EQ(row_texts(s, top, cols), block(want.heading)) << "block from row " << top;
    for (std::size_t r = 0; r < want.rows.size(); ++r)
      EXPECT_EQ(row_texts(s, top + 1 + static_cast<std::int32_t>(r), cols), block(want.rows[r]));
    top += 1 + static_cast<std::int32_t>(want.rows.size()) + 1;
  }
  EXPECT_EQ(s.used_range().bottom, top - 2);
  EXPECT_EQ(s.used_range().right, width);
  EXPECT_EQ(s.page_setup().zoom, 100);
}

TEST_F(RosterTest, DecimalScoresThatAddUpToTheLineAreOnIt) {
  // 85.6 + 75.8 + 60.6 reads 222 but adds up to 221.99999999999997 in binary.
  const std::vector<RawStudent> raw = {{"一班", "甲", {{85.6}, {75.8}, {60.6}}},
                                       {"一班", "乙", {{80}, {70}, {60}}}};
  open_with(raw, {"总分", {222}}, {"语文", "数学", "英语"});
  reports::clsRptBetter().RptBetter();
  host::Sheet& s = read_back(kScoreFile);
  EXPECT_EQ(s.value(3, 3), host::Value("甲"));
  EXPECT_EQ(s.text(3, 7), "222");
  EXPECT_EQ(stats_of(s).rows, (std::vector<V>{{"222分", "1", "1"}, {"总计", "1", "1"}}));
}

TEST_F(RosterTest, PrintSwitchPrintsTheReportOnce) {
  for (const char* value : {"是", "否"}) {
    SCOPED_TRACE(value);
    const std::size_t before = host_.print_requests().size();
    open_with(raw_students(), {"名次", {2}});
    set_setting(4 + 25, 3, value);
    set_setting(4 + 25, 8, "是");  // the cross analysis's switch is not this report's
    reports::clsRptBetter().RptBetter();
    const std::size_t printed = host_.print_requests().size() - before;
    if (std::string(value) == "是") {
      ASSERT_EQ(printed, 1u);
      EXPECT_EQ(fs::path(host_.print_requests().back().first).filename(), kRankFile);
      EXPECT_EQ(host_.print_requests().back().second, 1);
    } else {
      EXPECT_EQ(printed, 0u);
    }
    book_->close();
  }
}

}  // namespace
}  // namespace better_test
