// The extension's UNO entry points: the protocol handler that runs a menu item
// ("vnd.scorvane:<OnAction macro>") on the LibreOffice host, and the job that runs the
// start-up when an assistant workbook is opened (its windows then show the menus the
// start-up built) and the shut-down when it closes.
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <uno/lbnames.h>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/DispatchResultEvent.hpp>
#include <com/sun/star/frame/DispatchResultState.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchResultListener.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XNotifyingDispatch.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <rtl/uri.hxx>

#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "app/installation.hpp"
#include "app/macro_table.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"
#include "lo_host/lo_application.hpp"
#include "lo_host/lo_engine_run.hpp"
#include "lo_host/uno_util.hpp"

namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using lo_host::seq;
using lo_host::to_ou;
using lo_host::to_utf8;
using rtl::OUString;

constexpr const char* kHandlerName = "org.scorvane.calc.ProtocolHandler";
constexpr const char* kJobName = "org.scorvane.calc.DocumentJob";
constexpr const char* kProtocol = "vnd.scorvane:";

// One open assistant workbook and the host the commands see for it.
struct Session {
  std::unique_ptr<lo_host::LoApplication> app;
  bool begun = false;
};

std::map<css::uno::XInterface*, std::unique_ptr<Session>>& sessions() {
  static std::map<css::uno::XInterface*, std::unique_ptr<Session>> all;
  return all;
}

css::uno::XInterface* key_of(const Reference<css::uno::XInterface>& doc) {
  return Reference<css::uno::XInterface>(doc, UNO_QUERY).get();
}

bool is_assistant(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  return doc.is() && doc->getSheets()->hasByName(to_ou("设置"));
}

void tell(lo_host::LoApplication& app, const std::string& text, int icon) {
  try {
    app.ui().message_box(text, host::mb::kOkOnly | icon, "");
  } catch (const std::exception&) {
    // No way left to tell the user.
  }
}

// Runs `f` as the host runs a macro: a failure reaches the user as a message box.
void run_guarded(lo_host::LoApplication& app, const std::function<void()>& f) {
  host::RunningHost running(app);
  try {
    f();
  } catch (const app::ItemError& e) {
    tell(app, e.what(), host::mb::kExclamation);
  } catch (const host::HostError& e) {
    tell(app, e.what(), host::mb::kCritical);
  } catch (const css::uno::Exception& e) {
    tell(app, to_utf8(e.Message), host::mb::kCritical);
  } catch (const std::exception& e) {
    tell(app, e.what(), host::mb::kCritical);
  }
  if (!app.screen_updating()) app.set_screen_updating(true);
}

void call(const char* prog_id, const char* method) {
  std::vector<host::Variant> none;
  host::create_object(prog_id)->invoke(method, none);
}

Session* open_session(const Reference<css::uno::XComponentContext>& ctx,
                      const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  if (!is_assistant(doc)) return nullptr;
  auto& all = sessions();
  auto& slot = all[key_of(doc)];
  if (!slot) {
    app::register_classes();
    host::Settings settings;
    try {
      settings = app::load_installation({});
    } catch (const std::exception&) {
      // A bad settings file leaves the defaults; the command line reports it.
    }
    slot = std::make_unique<Session>();
    slot->app = std::make_unique<lo_host::LoApplication>(ctx, doc, settings);
  }
  if (!slot->begun) {
    slot->begun = true;
    lo_host::LoApplication& app = *slot->app;
    bool was_saved = app.assistant().saved();
    run_guarded(app, [] { call("scorvane.clsBeginEnd", "BeginBl"); });
    // The start-up's own writes are no change of the user's.
    if (was_saved) app.assistant().set_saved(true);
  }
  return slot.get();
}

void close_session(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  auto& all = sessions();
  auto it = all.find(key_of(doc));
  if (it == all.end()) return;
  if (it->second->begun) {
    lo_host::LoApplication& app = *it->second->app;
    run_guarded(app, [&] {
      call("scorvane.clsBeginEnd", "EndBl");
      app.remove_temporary_controls();
    });
  }
  all.erase(it);
}

// Runs a menu item on the application's main thread, where LibreOffice itself works
// on its documents (a dispatch may come from another thread, as from a test driver);
// the listener, if any, hears when it is done.
class ItemRun : public cppu::WeakImplHelper1<css::awt::XCallback> {
 public:
  ItemRun(Reference<css::uno::XComponentContext> ctx, Reference<css::frame::XFrame> frame,
          std::string item, Reference<css::frame::XDispatchResultListener> listener)
      : ctx_(std::move(ctx)),
        frame_(std::move(frame)),
        item_(std::move(item)),
        listener_(std::move(listener)) {}

  void SAL_CALL notify(const Any&) override {
    run();
    if (listener_.is()) {
      css::frame::DispatchResultEvent done;
      done.Source = static_cast<cppu::OWeakObject*>(this);
      done.State = css::frame::DispatchResultState::SUCCESS;
      listener_->dispatchFinished(done);
    }
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
  Reference<css::frame::XFrame> frame_;
  std::string item_;
  Reference<css::frame::XDispatchResultListener> listener_;

  void run() {
    Reference<css::frame::XController> controller = frame_->getController();
    if (!controller.is()) return;
    Reference<css::sheet::XSpreadsheetDocument> doc(controller->getModel(), UNO_QUERY);
    Session* s = open_session(ctx_, doc);
    if (!s) return;
    run_guarded(*s->app, [&] {
      // The reports change nothing of the document: the engine makes them faster.
      if (app::leaves_assistant_unchanged(item_))
        lo_host::run_on_engine(*s->app, item_);
      else
        app::run_item(*s->app, item_);
    });
  }
};

class ProtocolHandler
    : public cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XNotifyingDispatch,
                                   css::lang::XInitialization, css::lang::XServiceInfo> {
 public:
  explicit ProtocolHandler(Reference<css::uno::XComponentContext> ctx) : ctx_(std::move(ctx)) {}

  void SAL_CALL initialize(const Sequence<Any>& args) override {
    if (args.getLength() > 0) args[0] >>= frame_;
  }

  Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url,
                                                          const OUString&, sal_Int32) override {
    if (url.Complete.startsWith("vnd.scorvane:")) return this;
    return {};
  }
  Sequence<Reference<css::frame::XDispatch>> SAL_CALL
  queryDispatches(const Sequence<css::frame::DispatchDescriptor>& requests) override {
    Sequence<Reference<css::frame::XDispatch>> out(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      out.getArray()[i] =
          queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return out;
  }

  void SAL_CALL dispatch(const css::util::URL& url,
                         const Sequence<css::beans::PropertyValue>& args) override {
    dispatchWithNotification(url, args, {});
  }
  void SAL_CALL dispatchWithNotification(
      const css::util::URL& url, const Sequence<css::beans::PropertyValue>&,
      const Reference<css::frame::XDispatchResultListener>& listener) override {
    if (!frame_.is()) return;
    OUString rest = url.Complete.copy(static_cast<sal_Int32>(std::strlen(kProtocol)));
    std::string item =
        to_utf8(rtl::Uri::decode(rest, rtl_UriDecodeWithCharset, RTL_TEXTENCODING_UTF8));
    Reference<css::awt::XCallback> run(new ItemRun(ctx_, frame_, item, listener));
    css::awt::AsyncCallback::create(ctx_)->addCallback(run, Any());
  }
  void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>&,
                                  const css::util::URL&) override {}
  void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>&,
                                     const css::util::URL&) override {}

  OUString SAL_CALL getImplementationName() override {
    return OUString::createFromAscii(kHandlerName);
  }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return cppu::supportsService(this, name);
  }
  Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
    return seq<OUString>(
        {OUString::createFromAscii(kHandlerName), "com.sun.star.frame.ProtocolHandler"});
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
  Reference<css::frame::XFrame> frame_;
};

class DocumentJob : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
 public:
  explicit DocumentJob(Reference<css::uno::XComponentContext> ctx) : ctx_(std::move(ctx)) {}

  Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& args) override {
    Sequence<css::beans::NamedValue> env;
    for (const auto& a : args)
      if (a.Name == "Environment") a.Value >>= env;
    OUString event;
    Reference<css::sheet::XSpreadsheetDocument> doc;
    for (const auto& e : env) {
      if (e.Name == "EventName") e.Value >>= event;
      if (e.Name == "Model") e.Value >>= doc;
    }
    if (!doc.is()) return {};
    // The start-up runs once, when the workbook has a window (shown, or hidden as
    // automation opens it); a document loaded without one, as a conversion loads it,
    // is only read.
    Reference<css::frame::XModel> model(doc, UNO_QUERY);
    bool has_window = model.is() && model->getCurrentController().is();
    if (has_window &&
        (event == "OnLoad" || event == "OnLoadFinished" || event == "OnViewCreated")) {
      // Each window of the workbook shows the menus: the first once it is loaded,
      // another when the user opens one.
      if (Session* s = open_session(ctx_, doc)) run_guarded(*s->app, [&] { s->app->show_menus(); });
    }
    // A document the user saved is its file again: a report reads that, not an export.
    if (event == "OnSaveDone" || event == "OnSaveAsDone") {
      auto it = sessions().find(key_of(doc));
      if (it != sessions().end())
        run_guarded(*it->second->app, [&] { it->second->app->assistant().stored(); });
    }
    if (event == "OnUnload") close_session(doc);
    return {};
  }

  OUString SAL_CALL getImplementationName() override { return OUString::createFromAscii(kJobName); }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return cppu::supportsService(this, name);
  }
  Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
    return seq<OUString>({OUString::createFromAscii(kJobName), "com.sun.star.task.Job"});
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
};

Reference<css::uno::XInterface> SAL_CALL
create_handler(const Reference<css::uno::XComponentContext>& ctx) {
  return static_cast<cppu::OWeakObject*>(new ProtocolHandler(ctx));
}

Reference<css::uno::XInterface> SAL_CALL
create_job(const Reference<css::uno::XComponentContext>& ctx) {
  return static_cast<cppu::OWeakObject*>(new DocumentJob(ctx));
}

}  // namespace

extern "C" {

SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* impl_name, void*, void*) {
  if (!impl_name) return nullptr;
  OUString name = OUString::createFromAscii(impl_name);
  Reference<css::lang::XSingleComponentFactory> factory;
  if (name.equalsAscii(kHandlerName)) {
    factory = cppu::createSingleComponentFactory(
        create_handler, name, seq<OUString>({name, "com.sun.star.frame.ProtocolHandler"}));
  } else if (name.equalsAscii(kJobName)) {
    factory = cppu::createSingleComponentFactory(create_job, name,
                                                 seq<OUString>({name, "com.sun.star.task.Job"}));
  }
  if (!factory.is()) return nullptr;
  factory->acquire();
  return factory.get();
}

SAL_DLLPUBLIC_EXPORT void SAL_CALL component_getImplementationEnvironment(char const** env,
                                                                          uno_Environment**) {
  *env = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}

}  // extern "C"
