#include "reports/rpt_btr_contrast.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "host/attach.hpp"
#include "prepare/copy_together.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/my_function.hpp"
#include "reports/slip_headings.hpp"
#include "reports/title_font.hpp"
#include "reports/top_student_run.hpp"
#include "workbook/model.hpp"

namespace reports {

namespace {

constexpr std::int32_t kFirstRow = prepare::kAllStudentFirstRow;
constexpr std::int32_t kHeadingRow = prepare::kAllStudentHeadingRow;
constexpr std::int32_t kFirstSubject = 4;  // D
constexpr double kComparisonWidth = 4.5;   // two characters of a heading line

// A score to compare: a number. A blank, or a text such as "缺考" keyed in its place,
// is a missing score: it has no gaps and is in neither the best nor the average.
bool is_score(const host::Value& v) {
  return v.is_number();
}

// The cross analysis table (its title is its file name) and the slips.
std::vector<std::string> cross_files(const TopStudentTable& t) {
  return {t.unit + t.exam + "优生横向分析报表", t.unit + t.exam + "优生横向对比成绩条"};
}

}  // namespace

void clsRptBtrContrast::RptBtrContrast() {
  host::Application& app = host::attach();
  workbook::Model model(app);
  host::Workbook& book = model.book();
  report_util::MyFunction util;
  std::optional<TopStudentTable> top = mark_top_student_table(app, model, util, 1, cross_files);
  if (!top) return;
  const TopMarks& marks = top->marks;
  const std::int32_t w = top->w;
  host::Sheet& table = book.sheet(prepare::kAllStudentSheet);
  const bool print = model.print_switch(workbook::ReportColumn::BtrContrast);

  // Only the top students are left; the mark column was a working device and goes.
  table.remove(host::Rect::columns(w + 1, w + 1), host::Shift::Left);
  const std::int32_t e = top->last_top;
  const std::int32_t r = e + 1;  // the "最高分" row

  table.set_value(kFirstRow, 1, 1);
  table.data_series({kFirstRow, 1, e, 1}, true, 1, marks.picked);

  // Best and rounded average of the top students under every subject, the total and
  // the average, frozen into values; blank where none of them has a score, rather
  // than the error an average of nothing gives.
  table.set_value(r, 3, "最高分");
  table.set_value(r + 1, 3, "平均分");
  const std::string top_rows = fmt::format("R{}C:R{}C", kFirstRow, e);
  table.set_formula_r1c1({r, kFirstSubject, r, w - 1},
                         fmt::format("=IF(COUNT({0})=0,\"\",MAX({0}))", top_rows));
  table.set_formula_r1c1({r + 1, kFirstSubject, r + 1, w - 1},
                         fmt::format("=IF(COUNT({0})=0,\"\",ROUND(AVERAGE({0}),0))", top_rows));
  table.copy({r, kFirstSubject, r + 1, w});
  table.paste(r, kFirstSubject, host::PasteKind::Values);
  app.clear_cut_copy_mode();

  // A subject in which no top student has a score (or every one has 0) goes with its
  // column.
  std::int32_t last_subject = w - 3;
  for (std::int32_t c = w - 3; c >= kFirstSubject; --c) {
    const host::Value best = table.value(r, c);
    if (is_score(best) && best.number() != 0) continue;
    table.remove(host::Rect::columns(c, c), host::Shift::Left);
    --last_subject;
  }

  // Two comparison columns after each remaining subject, right to left.
  for (std::int32_t c = last_subject; c >= kFirstSubject; --c) {
    table.insert(host::Rect::columns(c + 1, c + 2), host::Shift::Right);
    const host::Grid scores = table.values({kFirstRow, c, r + 1, c});
    const double best = scores.at(scores.rows - 2, 0).number();
    const double mean = scores.at(scores.rows - 1, 0).number();
    host::Grid gaps{marks.picked, 2, {}};
    for (std::int32_t k = 0; k < marks.picked; ++k) {
      const host::Value& score = scores.at(k, 0);
      if (!is_score(score)) {
        gaps.cells.resize(gaps.cells.size() + 2);
        continue;
      }
      gaps.cells.emplace_back(shown_value(score.number() - best));
      gaps.cells.emplace_back(shown_value(score.number() - mean));
    }
    table.set_values({kFirstRow, c + 1, e, c + 2}, gaps);
  }
  const std::int32_t width = table.used_range().right;

  util.FontHVcenter();
  report_util::uniform_decimals(table, {kFirstRow, 1, table.used_range().bottom, width});
  // The comparison columns are as wide as their numbers, their headings on two
  // lines, so that the table is no wider than it needs to be.
  table.autofit_columns(1, width);
  host::AlignmentChange wrap;
  wrap.wrap = true;
  wrap.shrink_to_fit = false;
  for (std::int32_t c = kFirstSubject; c < width - 3; c += 3) {
    for (std::int32_t k = 1; k <= 2; ++k) {
      table.set_value(kHeadingRow, c + k, k == 1 ? "与最高比" : "与平均比");
      table.set_alignment(host::Rect::cell(kHeadingRow, c + k), wrap);
      table.set_column_width(c + k, std::max(table.column_width(c + k), kComparisonWidth));
    }
  }
  table.select_range({kHeadingRow, 1, e, width});
  util.TableLine();
  const std::vector<std::string> files = cross_files(*top);
  const std::string& title = files.front();
  table.set_value(1, 1, title);
  set_title_font(table, 1, 1, 16);
  host::AlignmentChange across;
  across.horizontal = host::HAlign::CenterAcrossSelection;
  table.set_alignment({1, 1, 1, width}, across);
  table.autofit_rows(1, r + 1);
  save_top_student_report(util, app, util.MyPreDir().to_text() + title,
                          host::Orientation::Landscape, "$1:$2", print);

  // The slips: heading in row 1, the students by class (the sort is stable, so a
  // class keeps the order of the table), a heading row above each after the first,
  // then the best and average rows.
  table.select();
  table.remove(host::Rect::rows(1, 1), host::Shift::Up);
  const std::int32_t last_student = e - 1;
  host::SortOptions by_class;
  by_class.keys = {{2, false}};
  by_class.header = true;
  table.sort({1, 1, last_student, width}, by_class);
  insert_slip_headings(table, last_student, width);
  // Each slip, a heading and its student, boxed on its own for cutting.
  for (std::int32_t k = 0; k < marks.picked; ++k) {
    const std::int32_t h = 1 + 2 * k;
    table.set_alignment({h, 1, h, width}, wrap);
    table.select_range({h, 1, h + 1, width});
    util.TableLine();
  }
  table.autofit_rows(1, 2 * marks.picked + 2);
  save_top_student_report(util, app, util.MyPreDir().to_text() + files.back(),
                          host::Orientation::Landscape, "", print, 2 * marks.picked);

  prepare::end_report_run(app, model, {prepare::kAllStudentSheet});
}

}  // namespace reports
