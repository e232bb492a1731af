#include "lo_host/lo_ui.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <com/sun/star/awt/MessageBoxButtons.hpp>
#include <com/sun/star/awt/MessageBoxResults.hpp>
#include <com/sun/star/awt/MessageBoxType.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/PushButtonType.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XControl.hpp>
#include <com/sun/star/awt/XControlContainer.hpp>
#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XMessageBox.hpp>
#include <com/sun/star/awt/XMessageBoxFactory.hpp>
#include <com/sun/star/awt/XTextComponent.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/system/SystemShellExecute.hpp>
#include <com/sun/star/system/SystemShellExecuteFlags.hpp>

#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

std::string one_line(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// The buttons a style offers, and the answer of its safe choice.
int buttons_of(int style) {
  return style & 0xF;
}

host::Answer safe_answer(int style) {
  switch (buttons_of(style)) {
    case host::mb::kOkCancel:
    case host::mb::kYesNoCancel:
      return host::Answer::Cancel;
    case host::mb::kYesNo:
      return host::Answer::No;
    default:
      return host::Answer::Ok;
  }
}

bool offers(int style, host::Answer a) {
  switch (buttons_of(style)) {
    case host::mb::kOkCancel:
      return a == host::Answer::Ok || a == host::Answer::Cancel;
    case host::mb::kYesNoCancel:
      return a != host::Answer::Ok;
    case host::mb::kYesNo:
      return a == host::Answer::Yes || a == host::Answer::No;
    default:
      return a == host::Answer::Ok;
  }
}

std::optional<host::Answer> parse_answer(const std::string& s) {
  if (s == "ok") return host::Answer::Ok;
  if (s == "cancel") return host::Answer::Cancel;
  if (s == "yes") return host::Answer::Yes;
  if (s == "no") return host::Answer::No;
  return std::nullopt;
}

constexpr std::pair<int, css::awt::MessageBoxType> kBoxTypes[] = {
    {host::mb::kCritical, css::awt::MessageBoxType_ERRORBOX},
    {host::mb::kQuestion, css::awt::MessageBoxType_QUERYBOX},
    {host::mb::kExclamation, css::awt::MessageBoxType_WARNINGBOX},
    {host::mb::kInformation, css::awt::MessageBoxType_INFOBOX}};

css::awt::MessageBoxType box_type(int style) {
  return lookup(kBoxTypes, style & 0x70, css::awt::MessageBoxType_MESSAGEBOX);
}

sal_Int32 box_buttons(int style) {
  namespace b = css::awt::MessageBoxButtons;
  bool second = (style & host::mb::kDefaultButton2) != 0;
  switch (buttons_of(style)) {
    case host::mb::kOkCancel:
      return b::BUTTONS_OK_CANCEL | (second ? b::DEFAULT_BUTTON_CANCEL : b::DEFAULT_BUTTON_OK);
    case host::mb::kYesNoCancel:
      return b::BUTTONS_YES_NO_CANCEL | (second ? b::DEFAULT_BUTTON_NO : b::DEFAULT_BUTTON_YES);
    case host::mb::kYesNo:
      return b::BUTTONS_YES_NO | (second ? b::DEFAULT_BUTTON_NO : b::DEFAULT_BUTTON_YES);
    default:
      return b::BUTTONS_OK;
  }
}

// Over the middle of the window it belongs to, as the host's own dialogs open (a window
// manager may still place it otherwise).
void center_on(const Reference<css::awt::XWindow>& dialog,
               const Reference<css::awt::XWindow>& parent) {
  if (!dialog.is() || !parent.is()) return;
  css::awt::Rectangle p = parent->getPosSize(), d = dialog->getPosSize();
  dialog->setPosSize(p.X + std::max(0, (p.Width - d.Width) / 2),
                     p.Y + std::max(0, (p.Height - d.Height) / 2), 0, 0, css::awt::PosSize::POS);
}

// A small dialog built from control models, for the input box and the about form.
class DialogBuilder {
 public:
  DialogBuilder(const Reference<css::uno::XComponentContext>& ctx, const std::string& title,
                sal_Int32 width, sal_Int32 height)
      : ctx_(ctx) {
    Reference<css::lang::XMultiComponentFactory> smgr = ctx->getServiceManager();
    model_.set(smgr->createInstanceWithContext("com.sun.star.awt.UnoControlDialogModel", ctx),
               UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> p(model_, UNO_QUERY_THROW);
    p->setPropertyValue("Title", css::uno::Any(to_ou(title)));
    p->setPropertyValue("Width", css::uno::Any(width));
    p->setPropertyValue("Height", css::uno::Any(height));
  }

  Reference<css::beans::XPropertySet> add(const std::string& kind, const std::string& name,
                                          sal_Int32 x, sal_Int32 y, sal_Int32 w, sal_Int32 h) {
    Reference<css::lang::XMultiServiceFactory> f(model_, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> c(
        f->createInstance(to_ou("com.sun.star.awt.UnoControl" + kind + "Model")), UNO_QUERY_THROW);
    c->setPropertyValue("PositionX", css::uno::Any(x));
    c->setPropertyValue("PositionY", css::uno::Any(y));
    c->setPropertyValue("Width", css::uno::Any(w));
    c->setPropertyValue("Height", css::uno::Any(h));
    // Texts and links label nothing: LibreOffice would give them accelerators of its
    // own ("下载：…(A)").
    if (c->getPropertySetInfo()->hasPropertyByName("NoLabel"))
      c->setPropertyValue("NoLabel", css::uno::Any(true));
    Reference<css::container::XNameContainer> names(model_, UNO_QUERY_THROW);
    names->insertByName(to_ou(name), css::uno::Any(c));
    return c;
  }

  void set_height(sal_Int32 height) {
    Reference<css::beans::XPropertySet>(model_, UNO_QUERY_THROW)
        ->setPropertyValue("Height", css::uno::Any(height));
  }

  // Shows the dialog modally; the result is 1 for OK.
  sal_Int16 run(const Reference<css::awt::XWindowPeer>& parent,
                const std::function<void(const Reference<css::awt::XControlContainer>&)>& read) {
    Reference<css::lang::XMultiComponentFactory> smgr = ctx_->getServiceManager();
    Reference<css::awt::XControl> dialog(
        smgr->createInstanceWithContext("com.sun.star.awt.UnoControlDialog", ctx_),
        UNO_QUERY_THROW);
    dialog->setModel(Reference<css::awt::XControlModel>(model_, UNO_QUERY_THROW));
    Reference<css::awt::XToolkit> toolkit(css::awt::Toolkit::create(ctx_), UNO_QUERY_THROW);
    dialog->createPeer(toolkit, parent);
    center_on(Reference<css::awt::XWindow>(dialog, css::uno::UNO_QUERY),
              Reference<css::awt::XWindow>(parent, css::uno::UNO_QUERY));
    Reference<css::awt::XDialog> d(dialog, UNO_QUERY_THROW);
    sal_Int16 result = d->execute();
    if (read) read(Reference<css::awt::XControlContainer>(dialog, UNO_QUERY_THROW));
    Reference<css::lang::XComponent>(dialog, UNO_QUERY_THROW)->dispose();
    return result;
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
  Reference<css::uno::XInterface> model_;
};

}  // namespace

LoUi::LoUi(Reference<css::uno::XComponentContext> context, ParentWindow parent,
           ShownSheet shown_sheet)
    : context_(std::move(context)),
      parent_(std::move(parent)),
      shown_sheet_(std::move(shown_sheet)) {
  if (const char* log = std::getenv("SCORVANE_LO_UI_LOG")) log_path_ = log;
  if (const char* answers = std::getenv("SCORVANE_LO_UI_ANSWERS")) answers_path_ = answers;
}

void LoUi::record(const std::string& kind, const std::string& title, const std::string& text,
                  int style, const std::string& answer) {
  std::ofstream out(log_path_, std::ios::app | std::ios::binary);
  out << kind << '\t' << one_line(title) << '\t' << one_line(text) << '\t' << style << '\t'
      << one_line(answer) << '\t' << one_line(shown_sheet_()) << '\n';
}

std::optional<std::string> LoUi::next_answer(bool input) {
  if (answers_path_.empty()) return std::nullopt;
  std::vector<std::string> lines;
  {
    std::ifstream in(answers_path_, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // Questions take the answers in order, input boxes the "input:" lines in order.
  std::optional<std::string> taken;
  std::ofstream out(answers_path_, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) {
    bool is_input = line.rfind("input:", 0) == 0;
    if (!taken && is_input == input) {
      taken = is_input ? line.substr(6) : line;
    } else {
      out << line << '\n';
    }
  }
  return taken;
}

host::Answer LoUi::message_box(const std::string& text, int style, const std::string& title) {
  const std::string shown_title = title.empty() ? host::kDefaultTitle : title;
  if (scripted()) {
    host::Answer a = safe_answer(style);
    if (buttons_of(style) != host::mb::kOkOnly)
      if (auto given = next_answer(false); given)
        if (auto parsed = parse_answer(*given); parsed && offers(style, *parsed)) a = *parsed;
    record("message", shown_title, text, style, host::answer_word(a));
    return a;
  }
  host::Answer answer = safe_answer(style);
  guarded("无法显示消息框", [&] {
    Reference<css::awt::XMessageBoxFactory> factory(css::awt::Toolkit::create(context_),
                                                    UNO_QUERY_THROW);
    Reference<css::awt::XMessageBox> box = factory->createMessageBox(
        parent_(), box_type(style), box_buttons(style), to_ou(shown_title), to_ou(text));
    namespace r = css::awt::MessageBoxResults;
    switch (box->execute()) {
      case r::OK:
        answer = host::Answer::Ok;
        break;
      case r::YES:
        answer = host::Answer::Yes;
        break;
      case r::NO:
        answer = host::Answer::No;
        break;
      default:
        answer = host::Answer::Cancel;
        break;
    }
    Reference<css::lang::XComponent> c(box, css::uno::UNO_QUERY);
    if (c.is()) c->dispose();
  });
  return answer;
}

std::optional<std::string> LoUi::input_box(const std::string& prompt, const std::string& title,
                                           const std::string& default_text) {
  const std::string shown_title = title.empty() ? host::kDefaultTitle : title;
  if (scripted()) {
    std::optional<std::string> result = next_answer(true);
    record("input", title, prompt, 0, result ? *result : "cancel");
    return result;
  }
  std::optional<std::string> result;
  guarded("无法显示输入框", [&] {
    DialogBuilder d(context_, shown_title, 220, 90);
    auto label = d.add("FixedText", "prompt", 6, 6, 150, 48);
    label->setPropertyValue("Label", css::uno::Any(to_ou(prompt)));
    label->setPropertyValue("MultiLine", css::uno::Any(true));
    auto edit = d.add("Edit", "edit", 6, 64, 208, 14);
    edit->setPropertyValue("Text", css::uno::Any(to_ou(default_text)));
    auto ok = d.add("Button", "ok", 164, 6, 50, 14);
    ok->setPropertyValue("Label", css::uno::Any(to_ou("确定")));
    ok->setPropertyValue("PushButtonType",
                         css::uno::Any(static_cast<sal_Int16>(css::awt::PushButtonType_OK)));
    ok->setPropertyValue("DefaultButton", css::uno::Any(true));
    auto cancel = d.add("Button", "cancel", 164, 24, 50, 14);
    cancel->setPropertyValue("Label", css::uno::Any(to_ou("取消")));
    cancel->setPropertyValue(
        "PushButtonType", css::uno::Any(static_cast<sal_Int16>(css::awt::PushButtonType_CANCEL)));
    std::string typed;
    sal_Int16 r = d.run(parent_(), [&](const Reference<css::awt::XControlContainer>& c) {
      Reference<css::awt::XTextComponent> t(c->getControl("edit"), UNO_QUERY_THROW);
      typed = to_utf8(t->getText());
    });
    if (r == 1) result = typed;
  });
  return result;
}

void LoUi::show_about(const host::AboutForm& form) {
  if (scripted()) {
    record("about", form.caption,
           form.welcome + "\n" + form.version_label + "\n" + form.motto + "\n" + form.web_label +
               "\n" + form.download_label,
           0, "ok");
    return;
  }
  guarded("无法显示关于窗口", [&] {
    DialogBuilder d(context_, form.caption, 240, 130);
    int y = 6;
    for (const std::string* line : {&form.welcome, &form.version_label, &form.motto}) {
      auto t = d.add("FixedText", fmt::format("t{}", y), 6, y, 228, 14);
      t->setPropertyValue("Label", css::uno::Any(to_ou(*line)));
      y += 16;
    }
    // The links: each label opens its address.
    for (auto [label, address] : {std::pair{&form.web_label, &form.web_address},
                                  std::pair{&form.download_label, &form.download_address}}) {
      auto link = d.add("FixedHyperlink", fmt::format("a{}", y), 6, y, 228, 12);
      link->setPropertyValue("Label", css::uno::Any(to_ou(*label)));
      link->setPropertyValue("URL", css::uno::Any(to_ou(*address)));
      y += 16;
    }
    auto ok = d.add("Button", "ok", 184, y + 4, 50, 14);
    ok->setPropertyValue("Label", css::uno::Any(to_ou(form.ok_caption)));
    ok->setPropertyValue("PushButtonType",
                         css::uno::Any(static_cast<sal_Int16>(css::awt::PushButtonType_OK)));
    ok->setPropertyValue("DefaultButton", css::uno::Any(true));
    d.set_height(y + 24);
    d.run(parent_(), nullptr);
  });
}

void LoUi::open_address(const std::string& address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0)
    throw host::HostError("只能打开 http 或 https 地址：" + address);
  if (scripted()) {
    record("open", "", address, 0, "");
    return;
  }
  guarded("无法打开网址", [&] {
    css::system::SystemShellExecute::create(context_)->execute(
        to_ou(address), OUString(), css::system::SystemShellExecuteFlags::URIS_ONLY);
  });
}

}  // namespace lo_host
