#include "reports/rpt_btr_contrast.hpp"

#include <gtest/gtest.h>

#include "better/better_fixture.hpp"
#include "report_util/page_fit.hpp"

namespace better_test {
namespace {

using testing_support::row_texts;

constexpr const char* kTableFile = "青山中学期中优生横向分析报表.xlsx";
constexpr const char* kSlipsFile = "青山中学期中优生横向对比成绩条.xlsx";

// Three subjects: nobody among the best has an English score (blank, or 0 for 孙八),
// so English, in the middle, goes; 周九's maths is the text "缺考", a missing score. The tie 李四
// and 张三 is listed in the table's order (by name in pinyin).
std::vector<RawStudent> contrast_students() {
  return {
      {"一班", "王五", {{100}, {}, {95}}}, {"一班", "赵六", {{75}, {}, {75}}},
      {"二班", "李四", {{85}, {}, {85}}},  {"二班", "张三", {{90}, {}, {80}}},
      {"二班", "周九", {{60}, {}, {}}},    {"三班", "孙八", {{30}, {0}, {20}}},
      {"四班", "郑一", {{10}, {}, {10}}},
  };
}
const V kSubjects = {"语文", "英语", "数学"};
constexpr std::size_t kKept[] = {0, 2};  // 语文 and 数学 stay

class ContrastTest : public BetterTest {
 protected:
  void open_contrast(const Standard& st) {
    open_with(contrast_students(), st, kSubjects);
    book_->sheet("二班").set_value(4, 5, "缺考");  // 周九, 数学
  }
};

// Figures of the top students worked out apart from the engine.
struct Expected {
  std::vector<const RawStudent*> top;  // in total order
  double best[2], mean[2];             // 语文, 数学
  double best_total, mean_total, best_avg, mean_avg;
};
Expected expected_figures(const std::vector<RawStudent>& raw, const Standard& st) {
  const auto bands = expected_bands(raw, st);
  Expected e{};
  for (const RawStudent& s : raw)
    if (bands.count(s.name)) e.top.push_back(&s);
  std::stable_sort(e.top.begin(), e.top.end(), [](const RawStudent* a, const RawStudent* b) {
    return a->total() > b->total();
  });
  auto avg_of = [](const RawStudent& s) {  // the table's average: numeric scores, 1 decimal
    double sum = 0, n = 0;
    for (const auto& v : s.scores)
      if (v) sum += *v, ++n;
    return std::round(sum / n * 10) / 10;
  };
  for (int k = 0; k < 2; ++k) {
    double best = 0, sum = 0, n = 0;
    for (const RawStudent* s : e.top)
      if (s->scores[kKept[k]]) {
        const double v = *s->scores[kKept[k]];
        best = std::max(best, v), sum += v, ++n;
      }
    e.best[k] = best;
    e.mean[k] = round0(sum / n);
  }
  double st_sum = 0, av_sum = 0;
  for (const RawStudent* s : e.top) {
    e.best_total = std::max(e.best_total, s->total());
    e.best_avg = std::max(e.best_avg, avg_of(*s));
    st_sum += s->total();
    av_sum += avg_of(*s);
  }
  e.mean_total = round0(st_sum / static_cast<double>(e.top.size()));
  e.mean_avg = round0(av_sum / static_cast<double>(e.top.size()));
  return e;
}

std::string num(double x) {
  return host::Value(x).as_text();
}

TEST_F(ContrastTest, CrossTableComparesEachScoreWithBestAndRoundedAverage) {
  const Standard st{"名次", {6}};  // ranks 1..6: everyone but 郑一
  open_contrast(st);
  const V sheets = sheet_names();
  reports::clsRptBtrContrast().RptBtrContrast();

  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(files(), (V{kTableFile, kSlipsFile}));
  EXPECT_EQ(sheet_names(), sheets);
  EXPECT_EQ(book_->active_sheet().name(), "设置");
  EXPECT_TRUE(host_.screen_updating());

  // The students with the text score rank by their numeric total: 周九 60, 孙八 50.
  const auto raw = contrast_students();
  const Expected e = expected_figures(raw, st);
  ASSERT_EQ(e.top.size(), 6u);
  host::Sheet& s = read_back(kTableFile);
  EXPECT_EQ(s.value(1, 1), host::Value("青山中学期中优生横向分析报表"));
  EXPECT_EQ(row_texts(s, 2, 12), (V{"序号", "班级", "姓名", "语文", "与最高比", "与平均比", "数学",
                                    "与最高比", "与平均比", "总分", "平均分", "校名次"}));
  EXPECT_EQ(s.used_range().right, 12);  // English is gone with its column
  for (std::size_t i = 0; i < e.top.size(); ++i) {
    const RawStudent& st_i = *e.top[i];
    const auto row = static_cast<std::int32_t>(3 + i);
    SCOPED_TRACE(st_i.name);
    EXPECT_EQ(s.value(row, 1), host::Value(static_cast<double>(i + 1)));
    EXPECT_EQ(s.value(row, 3).as_text(), st_i.name);
    for (int k = 0; k < 2; ++k) {
      const std::int32_t c = 4 + 3 * k;
      const auto& score = st_i.scores[kKept[k]];
      if (!score) {
        // A missing score shows as keyed, with no gaps: not a shortfall of the best.
        EXPECT_EQ(s.value(row, c), st_i.name == "周九" ? host::Value("缺考") : host::Value());
        EXPECT_TRUE(s.value(row, c + 1).is_empty());
        EXPECT_TRUE(s.value(row, c + 2).is_empty());
        continue;
      }
      EXPECT_EQ(s.value(row, c + 1), host::Value(*score - e.best[k]));
      EXPECT_EQ(s.value(row, c + 2), host::Value(*score - e.mean[k]));
    }
    EXPECT_EQ(s.value(row, 10), host::Value(st_i.total()));
  }
  EXPECT_EQ(s.value(3, 8), host::Value(0));  // 王五 has the best maths score
  const std::int32_t r = 9;
  EXPECT_EQ(row_texts(s, r, 12), (V{"", "", "最高分", num(e.best[0]), "", "", num(e.best[1]), "",
                                    "", num(e.best_total), num(e.best_avg), ""}));
  EXPECT_EQ(row_texts(s, r + 1, 12), (V{"", "", "平均分", num(e.mean[0]), "", "", num(e.mean[1]),
                                        "", "", num(e.mean_total), num(e.mean_avg), ""}));
  EXPECT_FALSE(s.formula_r1c1(r + 1, 4).has_value());  // values, not formulas
  for (std::int32_t row = 1; row <= r + 1; ++row)
    for (std::int32_t c = 1; c <= 12; ++c) EXPECT_FALSE(s.value(row, c).is_error()) << row << c;

  const host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, {}};
  EXPECT_EQ(s.border(2, 1, host::BorderIndex::EdgeTop), thin);
  EXPECT_EQ(s.border(8, 12, host::BorderIndex::EdgeBottom), thin);
  EXPECT_EQ(s.border(8, 12, host::BorderIndex::EdgeRight), thin);
  EXPECT_EQ(s.format(1, 1).font.name, "华文中宋");
  EXPECT_EQ(s.format(1, 12).horizontal, host::HAlign::CenterAcrossSelection);
  EXPECT_EQ(s.page_setup().orientation, host::Orientation::Landscape);
  EXPECT_EQ(s.page_setup().print_title_rows, "$1:$2");

  // Slips: by class in pinyin order, each class in table order, a heading above each.
  host::Sheet& slips = read_back(kSlipsFile);
  const V heading = row_texts(s, 2, 12);
  const V by_class = {"李四", "张三", "周九", "孙八", "王五", "赵六"};
  for (std::size_t i = 0; i < by_class.size(); ++i) {
    const auto h = static_cast<std::int32_t>(1 + 2 * i);
    EXPECT_EQ(row_texts(slips, h, 12), heading) << h;
    EXPECT_EQ(slips.value(h + 1, 3).as_text(), by_class[i]) << h;
    EXPECT_EQ(slips.border(h, 1, host::BorderIndex::EdgeTop), thin) << h;
  }
  // Each slip keeps its student's figures: 周九 is number 5 of the table.
  EXPECT_EQ(row_texts(slips, 6, 12), row_texts(s, 7, 12));
  EXPECT_EQ(row_texts(slips, 13, 12), row_texts(s, r, 12));
  EXPECT_EQ(row_texts(slips, 14, 12), row_texts(s, r + 1, 12));
  EXPECT_EQ(slips.used_range().bottom, 14);
  EXPECT_EQ(slips.page_setup().orientation, host::Orientation::Landscape);
  EXPECT_EQ(slips.page_setup().print_title_rows, "");
}

TEST_F(ContrastTest, ScoreLineTakesEveryoneOnItAndBothWorkbooksPrint) {
  const Standard st{"总分", {150}};  // 赵六 has exactly 150
  open_contrast(st);
  set_setting(4 + 25, 8, "是");
  const std::size_t before = host_.print_requests().size();
  reports::clsRptBtrContrast().RptBtrContrast();
  host::Sheet& s = read_back(kTableFile);
  const auto raw = contrast_students();
  const Expected e = expected_figures(raw, st);
  ASSERT_EQ(e.top.size(), 4u);
  for (std::size_t i = 0; i < e.top.size(); ++i)
    EXPECT_EQ(s.value(static_cast<std::int32_t>(3 + i), 3).as_text(), e.top[i]->name);
  EXPECT_EQ(s.value(7, 3), host::Value("最高分"));
  EXPECT_EQ(s.value(8, 7), host::Value(e.mean[1]));
  ASSERT_EQ(host_.print_requests().size() - before, 2u);
  EXPECT_EQ(fs::path(host_.print_requests()[before].first).filename(), kTableFile);
  EXPECT_EQ(fs::path(host_.print_requests()[before + 1].first).filename(), kSlipsFile);
}

// Twelve subjects give 42 columns: both workbooks print one landscape page wide.
TEST_F(ContrastTest, TwelveSubjectsPrintOnePageWide) {
  const V subjects = {"语文", "数学", "英语", "物理", "化学", "生物",
                      "政治", "历史", "地理", "音乐", "美术", "体育"};
  const std::vector<RawStudent> raw = {{"一班", "王五", testing_support::Scores(12, 95.0)},
                                       {"二班", "李四", testing_support::Scores(12, 85.0)}};
  open_with(raw, {"名次", {2}}, subjects);
  reports::clsRptBtrContrast().RptBtrContrast();
  for (const char* file : {kTableFile, kSlipsFile}) {
    SCOPED_TRACE(file);
    host::Sheet& s = read_back(file);
    ASSERT_EQ(s.used_range().right, 42);
    const host::PageSetup page = s.page_setup();
    EXPECT_EQ(page.orientation, host::Orientation::Landscape);
    EXPECT_LT(page.zoom, 100);
    EXPECT_LE(report_util::printed_width(s, 42) * page.zoom / 100,
              report_util::printable_width(page));
  }
}

}  // namespace
}  // namespace better_test
