#include "workbook/edit_bj_xk.hpp"

#include <optional>
#include <string>
#include <vector>

#include "host/attach.hpp"
#include "host/automation.hpp"
#include "workbook/chk_class_num.hpp"
#include "workbook/class_sheet.hpp"
#include "workbook/model.hpp"
#include "workbook/sheet_names.hpp"

namespace workbook {

namespace {

constexpr const char* kButtonClasses = "CmdBtnchangeBJ";
constexpr const char* kButtonSubjects = "CmdBtnchangeXK";
constexpr const char* kBadNameTitle = "班级名称不合法";
constexpr const char* kBadSubjectTitle = "学科名称不合法";
constexpr std::int32_t kLastSubjectColumn = kSubjectColumn + kMaxSubjects - 1;  // Q

// The confirm buttons and what runs the same command when a button is gone (a
// program that does not keep buttons saved the workbook).
struct ConfirmButton {
  const char* name;
  const char* caption;
  const char* macro;
  const char* method;
};
constexpr ConfirmButton kConfirmClasses{kButtonClasses, "确定修改班级名称", "changeBJok",
                                        "EditBJok"};
constexpr ConfirmButton kConfirmSubjects{kButtonSubjects, "确定修改学科名称", "changeXKok",
                                         "EditXKok"};

// Shows or hides a confirm button; false when the sheet has none.
bool show_button(host::Sheet& s, const ConfirmButton& b, bool visible) {
  host::CommandButton* found = s.button(b.name);
  if (found) found->set_visible(visible);
  return found != nullptr;
}

// What the user is asked to do instead of clicking a missing button.
std::string missing_button_text(host::Sheet& s, const ConfirmButton& b) {
  return std::string("（工作表“") + s.name() + "”上没有【" + b.caption + "】按钮：改好后请运行宏 " +
         b.macro + "，即 scorvane.clsEditBjXk." + b.method + "，完成修改。）";
}

void say(host::Application& app, const std::string& text, int style, const std::string& title) {
  app.ui().message_box(text, style, title);
}

// Keeps the alerts setting as it was around a deletion.
void delete_quietly(host::Application& app, host::Sheet& s) {
  bool was = app.display_alerts();
  app.set_display_alerts(false);
  try {
    s.remove();
  } catch (...) {
    app.set_display_alerts(was);
    throw;
  }
  app.set_display_alerts(was);
}

// Why the new class names cannot be applied, as the message for the user; nullopt
// when every name is fit. Nothing is renamed before all of them pass.
std::optional<std::string> check_new_names(host::Workbook& book,
                                           const std::vector<std::string>& old_names,
                                           const std::vector<std::string>& new_names) {
  for (std::size_t i = 0; i < new_names.size(); ++i) {
    const std::string& name = new_names[i];
    if (std::string why = sheet_name_problem(name); !why.empty())
      return "班级名称“" + host::quote_input(name) + "”不能用作工作表名称（" + why + "）！请修改。";
    for (std::size_t j = 0; j < i; ++j)
      if (host::same_name(new_names[j], name))
        return "班级名称“" + name + "”重复了，各班的名称必须互不相同！请修改。";
    // Another sheet of the workbook that is not one of the classes being renamed.
    if (host::Sheet* other = book.find_sheet(name)) {
      bool is_class = false;
      for (const auto& o : old_names) is_class = is_class || host::same_name(o, other->name());
      if (!is_class) return "班级名称“" + name + "”与工作表“" + other->name() + "”重名！请修改。";
    }
  }
  for (const auto& o : old_names)
    if (!book.find_sheet(o)) return "找不到班级“" + o + "”的工作表，无法修改班级名称。";
  return std::nullopt;
}

// A name no sheet has, for the first step of a rename that may swap names.
std::string spare_name(host::Workbook& book, std::size_t i) {
  for (int k = 0;; ++k) {
    std::string n = "~改名";
    n += std::to_string(i + 1);
    if (k) n.append(1, '_').append(std::to_string(k));
    if (!book.find_sheet(n)) return n;
  }
}

}  // namespace

void clsEditBjXk::EditBJ() {
  host::Application& app = host::attach();
  Model m(app);
  host::Workbook& book = m.book();
  // An edit already open keeps its copy of the old names: making a second one would
  // lose the names the class sheets still carry.
  host::Sheet* open_copy = book.find_sheet(kEditCopySheet);
  if (!open_copy) clsChkClassNum().ChkClassNum();
  host::Sheet& s = m.settings();
  s.select();
  std::int32_t n = m.class_count();
  host::Rect names{kClassListRow, 1, kClassListRow + n - 1, 1};
  if (n > 0) {
    m.unprotect(s);
    s.set_locked(names, false);
    m.protect(s);
  }
  if (!open_copy) {
    host::Sheet& copy = book.add_sheet();
    copy.set_name(kEditCopySheet);
    if (n > 0) {
      s.copy(names);
      copy.paste(1, 1);
      app.clear_cut_copy_mode();
    }
    copy.set_visibility(host::Visibility::VeryHidden);
  }
  s.select();
  const bool shown = show_button(s, kConfirmClasses, true);
  say(app,
      "请直接将 “蓝色” 的班级名称修改成你所需要的班级名称，然后单击【确定修改班级名称】铵钮。注意："
      "班级名称不能为空。" +
          (shown ? std::string() : missing_button_text(s, kConfirmClasses)),
      host::mb::kOkOnly | host::mb::kInformation, "操作提示");
}

void clsEditBjXk::EditBJok() {
  host::Application& app = host::attach();
  Model m(app);
  host::Workbook& book = m.book();
  host::Sheet& s = m.settings();
  std::int32_t n = m.class_count();
  host::Grid typed = n > 0 ? s.values({kClassListRow, 1, kClassListRow + n - 1, 1}) : host::Grid{};
  for (std::int32_t i = 0; i < n; ++i) {
    const host::Value& v = typed.at(i, 0);
    if (v.is_empty_cell()) {
      say(app, "班级名称不能为空值！请修改。（如果本模板班级有多余，请不要删除它）",
          host::mb::kOkOnly, kBadNameTitle);
      return;
    }
    if (app.is_number(v)) {
      say(app, "班级名称不能为全数字的！请修改。", host::mb::kOkOnly, kBadNameTitle);
      return;
    }
  }
  host::Sheet* copy = book.find_sheet(kEditCopySheet);
  if (!copy) {
    say(app, "没有正在进行的班级名称修改。请先单击菜单“修改班级名称”。", host::mb::kOkOnly,
        kBadNameTitle);
    return;
  }
  std::vector<std::string> old_names, new_names;
  host::Grid old = n > 0 ? copy->values({1, 1, n, 1}) : host::Grid{};
  for (std::int32_t i = 0; i < n; ++i) {
    old_names.push_back(old.at(i, 0).as_text());
    new_names.push_back(typed.at(i, 0).as_text());
  }
  if (auto problem = check_new_names(book, old_names, new_names)) {
    say(app, *problem, host::mb::kOkOnly, kBadNameTitle);
    return;
  }

  // Through spare names first, so that classes may swap names.
  std::vector<host::Sheet*> sheets;
  for (const auto& o : old_names) sheets.push_back(&book.sheet(o));
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i]->name() != new_names[i]) sheets[i]->set_name(spare_name(book, i));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    host::Sheet& cls = *sheets[i];
    if (cls.name() != new_names[i]) cls.set_name(new_names[i]);
    cls.select();
    cls.set_value(1, 1, "班级");
    fill_class_column(cls, cls.name());
    cls.select_range(host::Rect::cell(2, 2));
  }

  s.select();
  if (n > 0) {
    m.unprotect(s);
    s.set_locked({kClassListRow, 1, kClassListRow + n - 1, 1}, true);
    m.protect(s);
  }
  delete_quietly(app, *copy);
  s.select();
  show_button(s, kConfirmClasses, false);
  say(app, "班级名称修改成功。", host::mb::kOkOnly, "修改成功");
}

void clsEditBjXk::EditXK() {
  host::Application& app = host::attach();
  Model m(app);
  host::Sheet& s = m.settings();
  s.select();
  m.unprotect(s);
  s.set_locked({kSubjectRow, kSubjectColumn, kSubjectRow, kLastSubjectColumn}, false);
  m.protect(s);
  const bool shown = show_button(s, kConfirmSubjects, true);
  say(app,
      "请直接将 “蓝色” "
      "的学科名称修改成你所需要的学科名称，然后单击【确定修改学科名称】铵钮。多余的学科"
      "可以清除，但中间不能留空。" +
          (shown ? std::string() : missing_button_text(s, kConfirmSubjects)),
      host::mb::kOkOnly | host::mb::kInformation, "操作提示");
}

void clsEditBjXk::EditXKok() {
  host::Application& app = host::attach();
  Model m(app);
  // Always the settings sheet: the names and the button live there, whichever sheet
  // happens to be active.
  host::Sheet& s = m.settings();
  host::Grid row = s.values({kSubjectRow, kSubjectColumn, kSubjectRow, kLastSubjectColumn});
  // Two subjects of one name would make their reports one file: refused, the edit stays
  // open for the user to mend.
  for (std::int32_t k = 0; k < row.cols; ++k) {
    const host::Value& v = row.at(0, k);
    if (v.is_empty()) continue;
    for (std::int32_t j = 0; j < k; ++j)
      if (!row.at(0, j).is_empty() && host::same_name(row.at(0, j).as_text(), v.as_text())) {
        say(app,
            "学科名称“" + host::quote_input(v.as_text()) +
                "”重复了，各学科的名称必须互不相同！请修改。",
            host::mb::kOkOnly, kBadSubjectTitle);
        return;
      }
  }
  m.unprotect(s);
  s.set_locked({kSubjectRow, kSubjectColumn, kSubjectRow, kLastSubjectColumn}, true);
  m.protect(s);
  show_button(s, kConfirmSubjects, false);

  host::Grid headings{1, kMaxSubjects + 1, {}};
  headings.cells.push_back(host::Value("姓名"));
  for (std::int32_t k = 0; k < kMaxSubjects; ++k) {
    const host::Value& v = row.at(0, k);
    headings.cells.push_back(v.is_empty() ? host::Value() : v);
  }
  for (const auto& name : m.class_names()) {
    host::Sheet& cls = m.class_sheet(name);
    cls.select();
    cls.clear_contents({1, 3, 1, 14});
    cls.set_values({1, 2, 1, 14}, headings);
    cls.select_range(host::Rect::cell(2, 2));
  }
  s.select();
  say(app, "学科名称修改成功。", host::mb::kOkOnly, "修改成功");
}

}  // namespace workbook
