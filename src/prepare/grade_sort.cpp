#include "prepare/grade_sort.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cell_text/number_text.hpp"
#include "host/attach.hpp"
#include "prepare/working_sheet.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr std::int32_t kFirstScoreColumn = 3;  // C
constexpr std::int32_t kCountedColumn = 4;     // D of the class list: counted number

// The counted number of a class list row: a whole number, or text that shows one
// ('35 typed as text). Blank or 0 counts none; text that is no number gives nothing,
// and the class is then left uncut (the caller says so).
std::optional<std::int32_t> counted_number(const host::Value& v, std::int32_t cap) {
  double d = 0;
  if (v.is_number()) {
    d = v.number();
  } else if (v.is_text()) {
    const auto parsed = cell_text::parse_number(v.text());
    if (!parsed)
      return v.text().find_first_not_of(' ') == std::string::npos ? std::optional<std::int32_t>(0)
                                                                  : std::nullopt;
    d = *parsed;
  }
  if (!(d > 0)) return 0;
  if (d >= cap) return cap;
  return static_cast<std::int32_t>(d);
}

// The score rows of class sheet `sheet` whose name cell names nobody but that hold a
// score, in the first `subjects` score columns.
std::vector<std::int32_t> nameless_score_rows(host::Sheet& sheet, std::int32_t subjects) {
  std::vector<std::int32_t> rows;
  if (subjects <= 0) return rows;
  const std::int32_t bottom =
      std::max(workbook::class_sheet_last_row(sheet), sheet.last_cell().first);
  const host::Grid g = sheet.values({2, 2, bottom, kFirstScoreColumn + subjects - 1});
  for (std::int32_t r = 0; r < g.rows; ++r) {
    if (!workbook::names_nobody(g.at(r, 0))) continue;
    for (std::int32_t c = 1; c < g.cols; ++c)
      if (!g.at(r, c).is_empty()) {
        rows.push_back(r + 2);
        break;
      }
  }
  return rows;
}

}  // namespace

bool has_nameless_scores(host::Application& app) {
  workbook::Model model(app);
  const std::int32_t subjects = model.subject_count();
  for (const std::string& name : model.class_names())
    if (host::Sheet* sheet = model.book().find_sheet(name))
      if (!nameless_score_rows(*sheet, subjects).empty()) return true;
  return false;
}

void clear_nameless_scores(host::Application& app) {
  workbook::Model model(app);
  const std::int32_t subjects = model.subject_count();
  for (const std::string& name : model.class_names())
    if (host::Sheet* sheet = model.book().find_sheet(name))
      for (std::int32_t r : nameless_score_rows(*sheet, subjects))
        sheet->clear_contents({r, kFirstScoreColumn, r, kFirstScoreColumn + subjects - 1});
}

NamelessScoresLeftOut::NamelessScoresLeftOut(host::Application& app) : app_(app) {
  if (!has_nameless_scores(app)) return;
  kept_ = ClassScoreSnapshot::take(app);
  clear_nameless_scores(app);
}

NamelessScoresLeftOut::~NamelessScoresLeftOut() {
  if (!kept_) return;
  try {
    kept_->restore(app_);
  } catch (const host::HostError&) {
    // Unwinding from the analysis's own failure: that failure is the one to tell.
  }
}

void clsGradeSort::GradeSort() {
  host::Application& app = host::attach();
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  const std::int32_t classes = model.class_count();
  const std::int32_t subjects = model.subject_count();
  const std::int32_t last_column = subjects + kFirstScoreColumn - 1;
  std::string uncounted;
  // Scores on rows without a name belong to no student and are not counted.
  clear_nameless_scores(app);

  for (std::int32_t i = 0; i < classes; ++i) {
    const std::int32_t s = workbook::kClassListRow + i;
    const std::string name = model.setting(s, 1).as_text();
    host::Sheet& sheet = model.book().sheet(name);
    sheet.select();
    const std::int32_t last_row = workbook::class_sheet_last_row(sheet);
    host::SortOptions descending;
    descending.header = true;
    for (std::int32_t c = kFirstScoreColumn; c <= last_column; ++c) {
      descending.keys = {{c, true}};
      sheet.sort({1, c, last_row, c}, descending);
    }
    const host::Value typed = model.setting(s, kCountedColumn);
    const std::optional<std::int32_t> counted = counted_number(typed, last_row);
    if (!counted) {
      uncounted += "\n  " + name + "：设置!D" + std::to_string(s) + " 为“" + typed.as_text() + "”";
      continue;
    }
    const std::int32_t k = *counted;
    if (subjects > 0 && k + 2 <= last_row) {
      const host::Rect cut{k + 2, kFirstScoreColumn, last_row, last_column};
      sheet.select_range(cut);
      sheet.clear_contents(cut);
    }
  }
  if (!uncounted.empty())
    app.ui().message_box(
        "以下班级的统分人数不是数字，这些班级的成绩只排了序、没有按统分人数清除：" + uncounted +
            "\n请在设置表 D 列填入统分人数（整数）。",
        host::mb::kOkOnly | host::mb::kExclamation, "统分人数");
}

ClassScoreSnapshot ClassScoreSnapshot::take(host::Application& app) {
  workbook::Model model(app);
  host::Workbook& book = model.book();
  ClassScoreSnapshot snap;
  const std::int32_t subjects = model.subject_count();
  if (subjects <= 0) return snap;
  require_no_working_sheets(book, {kKeptScoresSheet});
  host::Sheet& shown = book.active_sheet();
  host::Sheet& kept = book.add_sheet();
  kept.set_name(kKeptScoresSheet);
  std::int32_t column = kFirstScoreColumn;
  for (const std::string& name : model.class_names()) {
    host::Sheet* sheet = book.find_sheet(name);
    if (!sheet) continue;
    const host::Rect rect{2, kFirstScoreColumn, workbook::class_sheet_last_row(*sheet),
                          kFirstScoreColumn + subjects - 1};
    sheet->copy(rect);
    kept.paste(rect.top, column);
    app.clear_cut_copy_mode();
    snap.areas_.push_back({name, rect, column});
    column += subjects;
  }
  shown.select();
  return snap;
}

void ClassScoreSnapshot::restore(host::Application& app) const {
  host::Workbook& book = workbook::Model(app).book();
  host::Sheet* kept = book.find_sheet(kKeptScoresSheet);
  if (!kept) return;
  for (const Area& area : areas_) {
    host::Sheet* sheet = book.find_sheet(area.sheet);
    if (!sheet) continue;
    kept->copy({area.rect.top, area.kept_column, area.rect.bottom,
                area.kept_column + area.rect.col_count() - 1});
    sheet->paste(area.rect.top, area.rect.left);
    app.clear_cut_copy_mode();
  }
  remove_working_sheets(app, book, {kKeptScoresSheet});
}

}  // namespace prepare
