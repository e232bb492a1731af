#include "reports/analysis_steps.hpp"

#include <algorithm>

#include "host/attach.hpp"
#include "host/automation.hpp"
#include "host/error.hpp"
#include "report_util/column_layout.hpp"
#include "report_util/page_fit.hpp"

namespace reports {

std::string settings_subject_letter(std::int32_t k) {
  return host::column_name(workbook::kSubjectColumn + k - 1);
}

std::string score_column_letter(std::int32_t k) {
  return host::column_name(2 + k);
}

std::int32_t analysed_subject_count(workbook::Model& model) {
  return std::clamp(model.subject_count(), 0, workbook::kMaxSubjects);
}

bool class_sheets_present(host::Application& app, workbook::Model& model) {
  for (const std::string& name : model.class_names()) {
    if (model.book().find_sheet(name)) continue;
    app.ui().message_box("【设置】中的班级“" + name +
                             "”没有同名的成绩工作表，无法分析。请用菜单“修改班级名称”改正班级名"
                             "称并单击【确定修改班级名称】，或添加该班的工作表后再运行。",
                         host::mb::kOkOnly | host::mb::kExclamation, "找不到班级工作表");
    return false;
  }
  return true;
}

bool subject_names_distinct(host::Application& app, workbook::Model& model) {
  std::vector<std::string> names = model.subject_names();
  names.resize(
      std::min<std::size_t>(names.size(), static_cast<std::size_t>(analysed_subject_count(model))));
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) {
      if (!host::same_name(names[j], names[i])) continue;
      app.ui().message_box("学科名称“" + host::quote_input(names[i]) +
                               "”重复了：后一个学科的分析报表会覆盖前一个。请用菜单“修改学科名称”"
                               "改正后再运行。",
                           host::mb::kOkOnly | host::mb::kExclamation, "学科名称重复");
      return false;
    }
  return true;
}

host::Sheet& copy_analysis_template(host::Workbook& book) {
  host::Sheet& source = book.sheet(kAnalysisTemplateSheet);
  source.select();
  host::Sheet& copy = book.copy_sheet(source, book.sheet(3));
  copy.select();
  return copy;
}

void retarget(host::Sheet& copy, std::int32_t n, std::int32_t k, const std::string& password) {
  copy.select();
  const host::Rect area{3, 1, n + 5, std::max(copy.used_range().right, 1)};
  copy.select_range(area);
  copy.unprotect(password);
  copy.replace(area, "设置!" + settings_subject_letter(k), "设置!" + settings_subject_letter(k + 1),
               false, true);
  copy.replace(area, score_column_letter(k) + "$", score_column_letter(k + 1) + "$", false, true);
  copy.protect(password, true);
}

void paste_frozen(host::Application& app, host::Sheet& source, const host::Rect& from,
                  host::Sheet& dest, std::int32_t row, std::int32_t col) {
  source.copy(from);
  dest.select();
  dest.select_range(host::Rect::cell(row, col));
  dest.paste(row, col);
  dest.paste(row, col, host::PasteKind::Values);
  app.clear_cut_copy_mode();
}

AnalysisRun::AnalysisRun(host::Application& app, host::Workbook& book) : app_(app), book_(book) {}

AnalysisRun::~AnalysisRun() {
  if (done_) return;
  // Best effort: the failure that brought us here is what the caller must see.
  try {
    app_.clear_cut_copy_mode();
    for (host::Workbook* w : open_) w->close();
    const bool alerts = app_.display_alerts();
    app_.set_display_alerts(false);
    for (const std::string& name : created_)
      if (host::Sheet* s = book_.find_sheet(name)) s->remove();
    app_.set_display_alerts(alerts);
    if (host::Sheet* t = book_.find_sheet(kAnalysisTemplateSheet); t && !t->is_protected())
      t->protect(app_.settings().protection_password, true);
  } catch (const host::HostError&) {
  }
  try {
    app_.set_screen_updating(true);
  } catch (const host::HostError&) {
  }
}

host::Sheet& AnalysisRun::add_sheet(const std::string& name) {
  host::Sheet& s = book_.add_sheet();
  created_.push_back(s.name());
  s.set_name(name);
  created_.back() = name;
  return s;
}

host::Sheet& AnalysisRun::copy_template() {
  host::Sheet& copy = copy_analysis_template(book_);
  created_.push_back(copy.name());
  return copy;
}

void AnalysisRun::remove(std::initializer_list<const char*> names) {
  const bool alerts = app_.display_alerts();
  app_.set_display_alerts(false);
  for (const char* name : names) {
    auto it = std::find(created_.begin(), created_.end(), name);
    if (it == created_.end()) continue;
    if (host::Sheet* s = book_.find_sheet(name)) s->remove();
    created_.erase(it);
  }
  app_.set_display_alerts(alerts);
}

void lay_out_analysis_table(host::Sheet& sheet) {
  // About nine CJK characters: a longer class or subject name wraps in its cell.
  constexpr double kMaxNameWidth = 18;
  const host::Rect used = sheet.used_range();
  if (used.bottom < kAnalysisFirstRow) return;
  const host::Rect table{kAnalysisFirstRow, 1, used.bottom, used.right};
  report_util::fit_columns(sheet, table, kMaxNameWidth);
  report_util::uniform_decimals(sheet, table);
  report_util::fit_page_width(sheet, used.right);
}

}  // namespace reports
