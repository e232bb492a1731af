// The sheet itself: its name, visibility and protection, its ranges, and the page
// set-up and charts it hands to their own modules.

#include "lo_host/lo_sheet.hpp"

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include "lo_host/lo_application.hpp"
#include "lo_host/lo_chart.hpp"
#include "lo_host/lo_page_setup.hpp"
#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

LoSheet::LoSheet(LoWorkbook& book, Reference<css::sheet::XSpreadsheet> sheet)
    : book_(book), sheet_(std::move(sheet)) {}

LoSheet::~LoSheet() = default;

void LoSheet::require_live() const {
  if (removed_) throw host::HostError("工作表已被删除");
}

sal_Int16 LoSheet::index() const {
  require_live();
  return sheet_index(sheet_);
}

host::Rect LoSheet::clamp(const host::Rect& r) const {
  return clamp_to_sheet(sheet_, r);
}

Reference<css::table::XCellRange> LoSheet::range(const host::Rect& r) const {
  require_live();
  return sheet_range(sheet_, r);
}

std::string LoSheet::name() const {
  require_live();
  return to_utf8(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName());
}

void LoSheet::set_name(const std::string& n) {
  std::string old = name();
  guarded("无法将工作表“" + old + "”改名为“" + n + "”", [&] {
    if (book_.find_sheet(n) && n != old) throw host::HostError("工作表名称“" + n + "”已被占用");
    Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->setName(to_ou(n));
  });
  if (book_.very_hidden().erase(old)) book_.very_hidden().insert(n);
}

host::Workbook& LoSheet::workbook() {
  return book_;
}

bool LoSheet::shown_in_calc() const {
  return get(props(sheet_), "IsVisible", true);
}

host::Visibility LoSheet::visibility() const {
  if (show_later_ || shown_in_calc()) return host::Visibility::Visible;
  return book_.very_hidden().count(name()) ? host::Visibility::VeryHidden
                                           : host::Visibility::Hidden;
}

void LoSheet::set_visibility(host::Visibility v) {
  require_live();
  const std::string n = name();
  // Calc adds a sheet's tab the moment it is shown, even while the view waits: a sheet
  // a command shows with the screen off is shown when the screen updates again, and
  // not at all if the command hides it before then.
  show_later_ =
      v == host::Visibility::Visible && !book_.app().screen_updating() && !shown_in_calc();
  if (!show_later_)
    guarded_set(
        "无法设置工作表“" + n + "”的可见性", [&] { return props(sheet_); }, "IsVisible",
        Any(v == host::Visibility::Visible));
  if (v == host::Visibility::VeryHidden) {
    book_.very_hidden().insert(n);
  } else {
    book_.very_hidden().erase(n);
  }
}

void LoSheet::show_if_owed() {
  if (!show_later_ || removed_) return;
  show_later_ = false;
  guarded_set(
      "无法设置工作表“" + name() + "”的可见性", [&] { return props(sheet_); }, "IsVisible",
      Any(true));
}

void LoSheet::select() {
  require_live();
  if (visibility() != host::Visibility::Visible)
    throw host::HostError("Worksheet 类的 Select 方法无效：工作表“" + name() + "”已隐藏");
  book_.set_active(*this);
  // While screen updating is off the window goes on showing the sheet it showed; it
  // shows the active one when updating is switched on again.
  if (book_.app().screen_updating()) book_.show_active();
}

void LoSheet::remove() {
  const std::string n = name();
  guarded("无法删除工作表“" + n + "”", [&] { book_.uno_sheets()->removeByName(to_ou(n)); });
  book_.very_hidden().erase(n);
  removed_ = true;
  if (auto& clip = book_.app().clipboard(); clip && clip->sheet == this) clip.reset();
}

void LoSheet::protect(const std::string& password, bool) {
  guarded("无法保护工作表“" + name() + "”", [&] {
    Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->protect(to_ou(password));
  });
}

void LoSheet::unprotect(const std::string& password) {
  const std::string n = name();
  try {
    Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->unprotect(to_ou(password));
  } catch (const css::uno::Exception&) {
    throw host::HostError("您所提供的密码不正确，无法撤销工作表“" + n + "”的保护");
  }
}

bool LoSheet::is_protected() const {
  require_live();
  return Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->isProtected();
}

PageSheet LoSheet::page_sheet() {
  return {book_.doc(), sheet_, book_, *this};
}

host::PageSetup LoSheet::page_setup() {
  require_live();
  host::PageSetup p;
  guarded("无法读取页面设置", [&] {
    p = read_page_setup(page_sheet());
    // The breaks as written, or else as the sheet holds them.
    p.row_breaks = written_page_ ? written_page_->row_breaks : manual_row_breaks(page_sheet());
  });
  if (written_page_) {
    // The header and footer codes as written; this host keeps them as fields.
    p.left_header = written_page_->left_header;
    p.center_header = written_page_->center_header;
    p.right_header = written_page_->right_header;
    p.left_footer = written_page_->left_footer;
    p.center_footer = written_page_->center_footer;
    p.right_footer = written_page_->right_footer;
  }
  return p;
}

void LoSheet::set_page_setup(const host::PageSetup& p) {
  require_live();
  const bool same_texts = written_page_ && written_page_->left_header == p.left_header &&
                          written_page_->center_header == p.center_header &&
                          written_page_->right_header == p.right_header &&
                          written_page_->left_footer == p.left_footer &&
                          written_page_->center_footer == p.center_footer &&
                          written_page_->right_footer == p.right_footer;
  const bool same_breaks = written_page_ ? written_page_->row_breaks == p.row_breaks
                                         : p.row_breaks == page_setup().row_breaks;
  guarded("无法设置页面", [&] { write_page_setup(page_sheet(), p, same_texts, same_breaks); });
  written_page_ = p;
}

void LoSheet::add_chart(const host::ChartSpec& c) {
  require_live();
  draw_chart(book_.app().context(), sheet_, *this, c);
  charts_.push_back(c);
}

}  // namespace lo_host
