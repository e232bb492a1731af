#include "lo_host/lo_application.hpp"

#include <algorithm>
#include <functional>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLoadable.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XModel2.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <osl/file.hxx>

#include "engine_host/host_files.hpp"
#include "lo_host/lo_menu_bar.hpp"
#include "lo_host/lo_page_setup.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

// Printing a saved workbook: LibreOffice opens it unseen, prints it and closes it.
class LoPrinter : public host::Printer {
 public:
  LoPrinter(Reference<css::frame::XDesktop2> desktop, std::function<void(const std::string&)> ready)
      : desktop_(std::move(desktop)), ready_(std::move(ready)) {}
  void print_file(const std::string& path, int copies, bool collate) override {
    ready_(path);  // a file a command named is written before it is printed
    guarded("打印失败：" + path, [&] {
      OUString url;
      osl::FileBase::getFileURLFromSystemPath(to_ou(path), url);
      Sequence<css::beans::PropertyValue> load =
          seq<css::beans::PropertyValue>({property("Hidden", Any(true))});
      auto doc = desktop_->loadComponentFromURL(url, "_blank", 0, load);
      Sequence<css::beans::PropertyValue> args = seq<css::beans::PropertyValue>(
          {property("CopyCount", Any(static_cast<sal_Int16>(copies))),
           property("Collate", Any(collate)), property("Wait", Any(true))});
      Reference<css::view::XPrintable>(doc, UNO_QUERY_THROW)->print(args);
      Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    });
  }

 private:
  Reference<css::frame::XDesktop2> desktop_;
  std::function<void(const std::string&)> ready_;
};

class FileLabels : public host::LabelDocuments {
 public:
  void save(const host::LabelDocument& doc, const std::string& path) override {
    app::save_label_document(doc, path);
  }
};

// While a command works with the screen off, edits keep no undo steps and rows are not
// measured anew after every change (the commands fit them when they are done): both
// cost far more than the edits themselves.
void set_quick_edits(const Reference<css::uno::XInterface>& doc, bool on) {
  Reference<css::beans::XPropertySet> p(doc, UNO_QUERY);
  if (!p.is()) return;
  p->setPropertyValue("IsAdjustHeightEnabled", Any(!on));
  p->setPropertyValue("IsUndoEnabled", Any(!on));
}

}  // namespace

LoApplication::LoApplication(Reference<css::uno::XComponentContext> context,
                             Reference<css::sheet::XSpreadsheetDocument> assistant,
                             host::Settings settings)
    : context_(std::move(context)),
      settings_(std::move(settings)),
      ui_(
          context_, [this] { return dialog_parent(); }, [this] { return shown_sheet(); }) {
  desktop_ = css::frame::Desktop::create(context_);
  books_.push_back(std::make_unique<LoWorkbook>(*this, std::move(assistant)));
  active_ = books_.front().get();
  active_->restore_buttons();
  // The host's own menus whose items the start-up disables and the shut-down enables.
  bars_.push_back(std::make_unique<LoCommandBar>("Format", 16));
  bars_.push_back(std::make_unique<LoCommandBar>("Tools", 16));
  printer_ = std::make_unique<LoPrinter>(desktop_, [this](const std::string& p) { write_owed(p); });
  labels_ = std::make_unique<FileLabels>();
  if (settings_.random_seed) rng_.seed(*settings_.random_seed);
}

Reference<css::awt::XWindowPeer> LoApplication::dialog_parent() {
  try {
    LoWorkbook& book = active_ && !active_->closed() ? *active_ : *books_.front();
    // A workbook without a window (a report being written) lends none.
    Reference<css::frame::XModel> m(book.doc(), UNO_QUERY_THROW);
    Reference<css::frame::XController> view = m->getCurrentController();
    Reference<css::frame::XFrame> frame = view.is() ? view->getFrame() : nullptr;
    if (!frame.is()) return {};
    return Reference<css::awt::XWindowPeer>(frame->getContainerWindow(), UNO_QUERY);
  } catch (const css::uno::Exception&) {
    return {};
  }
}

std::string LoApplication::shown_sheet() {
  try {
    if (books_.empty() || books_.front()->closed()) return {};
    auto view = books_.front()->view();
    if (!view.is()) return {};
    return to_utf8(
        Reference<css::container::XNamed>(view->getActiveSheet(), UNO_QUERY_THROW)->getName());
  } catch (const css::uno::Exception&) {
    return {};
  }
}

LoApplication::~LoApplication() {
  try {
    while (locks_ > 0) set_screen_updating(true);
  } catch (const host::HostError&) {
    // A document already gone: nothing left to unlock.
  }
}

void LoApplication::set_caption(const std::string& c) {
  caption_ = c;
}

void LoApplication::set_screen_updating(bool on) {
  if (on == screen_updating_) return;
  screen_updating_ = on;
  // The assistant workbook's views wait while a command works on it.
  try {
    Reference<css::frame::XModel> m(assistant().doc(), UNO_QUERY_THROW);
    Reference<css::document::XActionLockable> lock(m, UNO_QUERY);
    for (auto& b : books_)
      if (!b->closed()) set_quick_edits(b->doc(), !on);
    // The windows show the sheets the command left active, now that it lets them.
    if (on)
      for (auto& b : books_) b->show_active();
    if (!on) {
      m->lockControllers();
      if (lock.is()) lock->addActionLock();
      ++locks_;
    } else if (locks_ > 0) {
      // The steps kept before the command no longer fit the workbook (the platform,
      // too, forgets them when a macro has run).
      Reference<css::document::XUndoManagerSupplier> undo(m, UNO_QUERY);
      if (undo.is()) undo->getUndoManager()->clear();
      if (lock.is()) lock->removeActionLock();
      m->unlockControllers();
      --locks_;
    }
  } catch (const css::uno::Exception& e) {
    rethrow_as_host_error("无法设置屏幕更新", e);
  }
}

void LoApplication::set_sheets_in_new_workbook(int n) {
  if (n < 1 || n > 255) throw host::HostError("新工作簿内的工作表数必须在 1 到 255 之间");
  sheets_in_new_workbook_ = n;
}

host::Workbook& LoApplication::active_workbook() {
  if (active_ && !active_->closed()) return *active_;
  return this_workbook();
}

host::Workbook& LoApplication::this_workbook() {
  if (books_.empty() || books_.front()->closed()) throw host::HostError("助手工作簿已关闭");
  return *books_.front();
}

host::Workbook& LoApplication::add_workbook() {
  Reference<css::sheet::XSpreadsheetDocument> doc;
  guarded("无法新建工作簿", [&] {
    // A document model without a frame or a view: a report is filled, saved and closed
    // unseen, and a window costs more than everything else it gets.
    doc.set(context_->getServiceManager()->createInstanceWithContext(
                "com.sun.star.sheet.SpreadsheetDocument", context_),
            UNO_QUERY_THROW);
    Reference<css::frame::XLoadable>(doc, UNO_QUERY_THROW)->initNew();
    auto sheets = doc->getSheets();
    Reference<css::container::XIndexAccess> all(sheets, UNO_QUERY_THROW);
    // The platform's names, whatever language LibreOffice speaks ("工作表1" in Chinese).
    for (sal_Int32 n = 0; n < all->getCount(); ++n)
      Reference<css::container::XNamed>(all->getByIndex(n), UNO_QUERY_THROW)
          ->setName(to_ou("Sheet" + std::to_string(n + 1)));
    for (sal_Int32 n = all->getCount(); n < sheets_in_new_workbook_; ++n)
      sheets->insertNewByName(to_ou("Sheet" + std::to_string(n + 1)), static_cast<sal_Int16>(n));
  });
  books_.push_back(std::make_unique<LoWorkbook>(*this, doc));
  active_ = books_.back().get();
  guarded("无法新建工作簿", [&] {
    set_quick_edits(doc, !screen_updating_);
    use_platform_page_defaults(active_->doc());
  });
  active_->sheet(1).select();
  return *active_;
}

std::vector<host::Workbook*> LoApplication::workbooks() {
  std::vector<host::Workbook*> out;
  for (auto& b : books_)
    if (!b->closed()) out.push_back(b.get());
  return out;
}

void LoApplication::end_background_saves() {
  if (save_depth_ == 0 || --save_depth_ > 0) return;
  // Every open workbook still owing its file writes it; the first failure is told.
  std::string failure;
  for (auto& b : books_) {
    if (b->closed()) continue;
    try {
      b->write_owed();
    } catch (const host::HostError& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  if (!failure.empty()) throw host::HostError(failure);
}

void LoApplication::write_owed(const std::string& path) {
  for (auto& b : books_)
    if (!b->closed() && b->full_name() == path) b->write_owed();
}

void LoApplication::closed(LoWorkbook& book) {
  if (active_ == &book) active_ = books_.front().get();
  if (clipboard_ && &clipboard_->sheet->book() == &book) clipboard_.reset();
}

void LoApplication::quit() {
  // Closing LibreOffice is the user's business: the assistant workbook stays open.
}

void LoApplication::remove_temporary_controls() {
  menu_bar_.remove_temporary();
  for (auto& b : bars_) b->remove_temporary();
  show_menus();
}

void LoApplication::show_menus() {
  Reference<css::frame::XModel2> model(assistant().doc(), UNO_QUERY);
  if (!model.is()) return;
  Reference<css::container::XEnumeration> views = model->getControllers();
  while (views.is() && views->hasMoreElements()) {
    Reference<css::frame::XController> view(views->nextElement(), UNO_QUERY);
    if (view.is()) show_menu_bar(context_, view->getFrame(), menu_bar_);
  }
}

host::CommandBar& LoApplication::command_bar(const std::string& name) {
  for (auto& b : bars_)
    if (b->name() == name) return *b;
  throw host::HostError("没有名为“" + name + "”的命令栏");
}

double LoApplication::random() {
  return static_cast<double>(rng_() >> 11) * (1.0 / 9007199254740992.0);
}

host::Printer& LoApplication::printer() {
  return *printer_;
}
host::LabelDocuments& LoApplication::labels() {
  return *labels_;
}

}  // namespace lo_host
