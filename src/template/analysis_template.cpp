#include "template/analysis_template.hpp"

#include <algorithm>
#include <optional>

#include "host/automation.hpp"
#include "workbook/model.hpp"
#include "workbook/sheet_names.hpp"

namespace tmpl {

namespace {

using host::Rect;

constexpr std::int32_t kFirstClassRow = 5;
constexpr const char* kAnalysisSheetName = "综合分析";

// One heading over rows 3 and 4, or a group caption in row 3 over two columns with
// their own captions in row 4.
struct Heading {
  std::int32_t col;
  const char* top;
  const char* left = nullptr;  // row 4 captions of a two-column group
  const char* right = nullptr;
};
const Heading kHeadings[] = {
    {1, "学科"},
    {2, "班级"},
    {3, "学生人数"},
    {4, "统分人数"},
    {5, "平均分", "分数", "名次"},
    {7, "最高分"},
    {8, "参考人数"},
    {9, "最低分"},
    {10, "优秀", "人数", "比率"},
    {12, "及格", "人数", "比率"},
    {14, "低分", "人数", "比率"},
    {16, "标准差"},
    {17, "综合指数", "分值", "名次"},
};

void write_headings(host::Sheet& s) {
  for (const Heading& h : kHeadings) {
    s.set_value(3, h.col, h.top);
    if (h.left) {
      s.merge({3, h.col, 3, h.col + 1}, true);
      s.set_value(4, h.col, h.left);
      s.set_value(4, h.col + 1, h.right);
    } else {
      s.merge({3, h.col, 4, h.col}, true);
    }
  }
  s.set_comment(3, 14, "低分人数：低于【设置】中该科低分线的人数；比率 = 低分人数 ÷ 参考人数。");
}

// Subject k's settings column letter (F for the first) and score column letter on a
// class sheet (C for the first).
std::string settings_letter(std::int32_t k) {
  return host::column_name(workbook::kSubjectColumn + k);
}
std::string score_letter(std::int32_t k) {
  return host::column_name(3 + k);
}

// The class rows and the closing row of subject k (0-based) from row `first`.
void write_block(host::Sheet& s, const std::vector<std::string>& classes, std::int32_t k,
                 std::int32_t first) {
  const auto n = static_cast<std::int32_t>(classes.size());
  const std::int32_t last = first + n - 1, total = first + n;
  const std::string setting = "设置!" + settings_letter(k);
  const std::string subject = "=" + setting + std::to_string(workbook::kSubjectRow);
  // "$E5:$E8", never "E$5": a column letter followed by "$" would be taken for a
  // score column and moved when the table is re-targeted to another subject.
  auto col_range = [&](const char* letter) {
    return std::string("$") + letter + std::to_string(first) + ":$" + letter + std::to_string(last);
  };
  if (n == 0) {
    // No class, no figures: the block is its closing row with the subject's name.
    s.set_value(total, 1, subject);
    return;
  }
  const std::string score_col = score_letter(k);
  std::string all_scores;  // every class sheet's score column, for the unit row
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t r = first + i;
    const std::string row = std::to_string(r);
    const std::string list_row = std::to_string(workbook::kClassListRow + i);
    // Down to the sheet's last row: a class may be longer than the template's 99 rows.
    const std::string scores = workbook::quoted_sheet(classes[static_cast<std::size_t>(i)]) + "!" +
                               score_col + "$2:" + score_col + "$" + std::to_string(host::kMaxRows);
    all_scores += (i ? "," : "") + scores;
    const std::string h = "H" + row;
    auto unless_absent = [&](const std::string& f) { return "=IF(" + h + "=0,\"\"," + f + ")"; };
    s.set_value(r, 1, subject);
    s.set_value(r, 2, "=设置!A" + list_row);
    s.set_value(r, 3, "=设置!C" + list_row);
    s.set_value(r, 4, "=设置!D" + list_row);
    s.set_value(r, 5, unless_absent("ROUND(AVERAGE(" + scores + "),2)"));
    s.set_value(r, 6, unless_absent("RANK(E" + row + "," + col_range("E") + ")"));
    s.set_value(r, 7, unless_absent("MAX(" + scores + ")"));
    s.set_value(r, 8, "=COUNT(" + scores + ")");
    s.set_value(r, 9, unless_absent("MIN(" + scores + ")"));
    s.set_value(r, 10, "=COUNTIF(" + scores + ",\">=\"&" + setting + "13)");
    s.set_value(r, 11, unless_absent("J" + row + "/" + h));
    s.set_value(r, 12, "=COUNTIF(" + scores + ",\">=\"&" + setting + "14)");
    s.set_value(r, 13, unless_absent("L" + row + "/" + h));
    s.set_value(r, 14, "=COUNTIF(" + scores + ",\"<\"&" + setting + "15)");
    s.set_value(r, 15, unless_absent("N" + row + "/" + h));
    s.set_value(r, 16, unless_absent("ROUND(STDEVP(" + scores + "),2)"));
    s.set_value(r, 17,
                unless_absent("ROUND(K" + row + "*30+M" + row + "*50+(1-O" + row + ")*20,2)"));
    s.set_value(r, 18, unless_absent("RANK(Q" + row + "," + col_range("Q") + ")"));
  }
  // The closing row: the whole unit. Column B stays blank.
  const std::string t = std::to_string(total);
  const std::string h = "H" + t;
  auto unless_absent = [&](const std::string& f) { return "=IF(" + h + "=0,\"\"," + f + ")"; };
  auto sum_of = [&](const char* letter) {
    return std::string("=SUM(") + letter + std::to_string(first) + ":" + letter +
           std::to_string(last) + ")";
  };
  s.set_value(total, 1, subject);
  s.set_value(total, 3, sum_of("C"));
  s.set_value(total, 4, sum_of("D"));
  s.set_value(total, 5, unless_absent("ROUND(AVERAGE(" + all_scores + "),2)"));
  s.set_value(total, 7, unless_absent("MAX(" + all_scores + ")"));
  s.set_value(total, 9, unless_absent("MIN(" + all_scores + ")"));
  s.set_value(total, 16, unless_absent("ROUND(STDEVP(" + all_scores + "),2)"));
  s.set_value(total, 8, sum_of("H"));
  s.set_value(total, 10, sum_of("J"));
  s.set_value(total, 11, unless_absent("J" + t + "/" + h));
  s.set_value(total, 12, sum_of("L"));
  s.set_value(total, 13, unless_absent("L" + t + "/" + h));
  s.set_value(total, 14, sum_of("N"));
  s.set_value(total, 15, unless_absent("N" + t + "/" + h));
  s.set_value(total, 17, unless_absent("ROUND(K" + t + "*30+M" + t + "*50+(1-O" + t + ")*20,2)"));
  for (std::int32_t c : {11, 13, 15}) s.set_number_format({first, c, total, c}, "0.00%");
  host::FontChange bold;
  bold.bold = true;
  s.set_font({total, 1, total, kAnalysisColumns}, bold);
}

std::int32_t blocks_for(std::int32_t subject_count) {
  return std::clamp<std::int32_t>(subject_count, 1, workbook::kMaxSubjects);
}

}  // namespace

void build_analysis(host::Sheet& s, const std::vector<std::string>& classes,
                    std::int32_t subject_count) {
  const auto n = static_cast<std::int32_t>(classes.size());
  const std::int32_t blocks = blocks_for(subject_count);
  const std::int32_t bottom = 4 + blocks * (n + 1);

  s.set_value(1, 1, "=设置!$C$5&设置!$G$5&\"成绩综合分析表\"");
  host::FontChange title;
  title.name = "华文中宋";
  title.size = 16;
  title.bold = true;
  s.set_font(Rect::cell(1, 1), title);
  s.set_value(2, 1,
              "优秀、及格、低分按【设置】中各科的分数线统计；综合指数 = 优秀率×30 + 及格率×50 + (1 "
              "− 低分率)×20");
  write_headings(s);
  host::FontChange bold;
  bold.bold = true;
  s.set_font({3, 1, 4, kAnalysisColumns}, bold);

  for (std::int32_t k = 0; k < blocks; ++k)
    write_block(s, classes, k, kFirstClassRow + k * (n + 1));

  // The standard body font, so that the table fits a landscape page.
  host::FontChange body;
  body.name = "宋体";
  body.size = 10;
  s.set_font({3, 1, bottom, kAnalysisColumns}, body);
  host::AlignmentChange center;
  center.horizontal = host::HAlign::Center;
  center.vertical = host::VAlign::Center;
  s.set_alignment({3, 1, bottom, kAnalysisColumns}, center);
  host::AlignmentChange wrap;
  wrap.wrap = true;
  s.set_alignment({3, 1, 4, kAnalysisColumns}, wrap);
  // Title and note stand centred over the whole table.
  host::AlignmentChange across;
  across.horizontal = host::HAlign::CenterAcrossSelection;
  across.vertical = host::VAlign::Center;
  s.set_alignment({1, 1, 2, kAnalysisColumns}, across);
  host::BorderLine thin{host::LineStyle::Continuous, host::BorderWeight::Thin, host::Color{}};
  for (auto edge : {host::BorderIndex::EdgeLeft, host::BorderIndex::EdgeTop,
                    host::BorderIndex::EdgeBottom, host::BorderIndex::EdgeRight,
                    host::BorderIndex::InsideVertical, host::BorderIndex::InsideHorizontal})
    s.set_border({3, 1, bottom, kAnalysisColumns}, edge, thin);
  s.set_row_height(1, 33.75);
  s.set_row_height(2, 22.5);
  s.set_column_width(1, 5);
  s.set_column_width(2, 10);
  // Counts narrow enough to wrap their captions in two, rates wide enough for 100.00%.
  for (std::int32_t c = 3; c <= kAnalysisColumns; ++c) {
    const bool count = c == 3 || c == 4 || c == kAnalysisCountColumn;
    const bool rate = c == 11 || c == 13 || c == 15;
    s.set_column_width(c, count ? 4.5 : rate ? 8.5 : 6);
  }
}

bool analysis_follows(host::Sheet& s, const std::vector<std::string>& classes,
                      std::int32_t subject_count) {
  const auto n = static_cast<std::int32_t>(classes.size());
  const host::Grid names = s.values({kFirstClassRow, 2, kFirstClassRow + n, 2});
  for (std::int32_t i = 0; i < n; ++i) {
    const host::Value& v = names.at(i, 0);
    if (v.is_error() || v.as_text() != classes[static_cast<std::size_t>(i)]) return false;
  }
  // The closing row stands right after the classes.
  if (!names.at(n, 0).is_empty_cell()) return false;
  if (n > 0 && !s.formula_a1(kFirstClassRow + n, kAnalysisCountColumn)) return false;
  // Blocks of further subjects below it (this sheet's own layout) come one per
  // subject. A one-block table, or one with something else below, serves as it is.
  const std::optional<std::string> below = s.formula_a1(kFirstClassRow + n + 1, 1);
  if (!below || below->rfind("=设置!", 0) != 0) return true;
  return s.used_range().bottom == 4 + blocks_for(subject_count) * (n + 1);
}

bool refresh_analysis(host::Application& app, host::Workbook& book) {
  workbook::Model model(app);
  const std::vector<std::string> classes = model.class_names();
  const std::int32_t subjects = model.subject_count();
  host::Sheet& sheet = book.sheet(kAnalysisSheetName);
  if (analysis_follows(sheet, classes, subjects)) return false;
  const bool locked = sheet.is_protected();
  if (locked) sheet.unprotect(app.settings().protection_password);
  sheet.remove(Rect::rows(1, std::max(sheet.used_range().bottom, 4)), host::Shift::Up);
  build_analysis(sheet, classes, subjects);
  if (locked) sheet.protect(app.settings().protection_password, true);
  return true;
}

}  // namespace tmpl
