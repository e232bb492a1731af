#include "prepare/grade_sort.hpp"

#include "host/attach.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/model.hpp"

namespace prepare {

namespace {

constexpr std::int32_t kFirstScoreColumn = 3;  // C
constexpr std::int32_t kCountedColumn = 4;     // D of the class list: counted number

// The counted number of a class list row: a whole number, anything else counts none.
std::int32_t counted_number(const host::Value& v) {
  if (!v.is_number()) return 0;
  const double d = v.number();
  if (!(d > 0)) return 0;
  if (d >= workbook::kClassSheetLastRow) return workbook::kClassSheetLastRow;
  return static_cast<std::int32_t>(d);
}

}  // namespace

void clsGradeSort::GradeSort() {
  host::Application& app = host::attach();
  workbook::clsChkClassNum().ChkClassNum();
  workbook::Model model(app);
  const std::int32_t classes = model.class_count();
  const std::int32_t subjects = model.subject_count();
  const std::int32_t last_column = subjects + kFirstScoreColumn - 1;
  const std::int32_t last_row = workbook::kClassSheetLastRow;

  for (std::int32_t i = 0; i < classes; ++i) {
    const std::int32_t s = workbook::kClassListRow + i;
    const std::string name = model.setting(s, 1).as_text();
    host::Sheet& sheet = model.book().sheet(name);
    sheet.select();
    host::SortOptions descending;
    descending.header = true;
    for (std::int32_t c = kFirstScoreColumn; c <= last_column; ++c) {
      descending.keys = {{c, true}};
      sheet.sort({1, c, last_row, c}, descending);
    }
    const std::int32_t k = counted_number(model.setting(s, kCountedColumn));
    if (subjects > 0 && k + 2 <= last_row) {
      const host::Rect cut{k + 2, kFirstScoreColumn, last_row, last_column};
      sheet.select_range(cut);
      sheet.clear_contents(cut);
    }
  }
}

ClassScoreSnapshot ClassScoreSnapshot::take(host::Application& app) {
  workbook::Model model(app);
  ClassScoreSnapshot snap;
  const std::int32_t subjects = model.subject_count();
  if (subjects <= 0) return snap;
  const host::Rect rect{2, kFirstScoreColumn, workbook::kClassSheetLastRow,
                        kFirstScoreColumn + subjects - 1};
  for (const std::string& name : model.class_names()) {
    host::Sheet* sheet = model.book().find_sheet(name);
    if (!sheet) continue;
    Area area{name, rect, sheet->values(rect), {}};
    const auto [last_row, last_col] = sheet->last_cell();
    for (std::int32_t r = rect.top; r <= std::min(rect.bottom, last_row); ++r)
      for (std::int32_t c = rect.left; c <= std::min(rect.right, last_col); ++c)
        if (auto f = sheet->formula_r1c1(r, c))
          area.formulas.push_back({host::Rect::cell(r, c), *f});
    snap.areas_.push_back(std::move(area));
  }
  return snap;
}

void ClassScoreSnapshot::restore(host::Application& app) const {
  host::Workbook& book = workbook::Model(app).book();
  for (const Area& area : areas_) {
    host::Sheet* sheet = book.find_sheet(area.sheet);
    if (!sheet) continue;
    sheet->set_values(area.rect, area.values);
    for (const auto& [at, formula] : area.formulas) sheet->set_formula_r1c1(at, formula);
  }
}

}  // namespace prepare
