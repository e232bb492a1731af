#include "lo_host/lo_menu_bar.hpp"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/ui/ItemType.hpp>
#include <com/sun/star/ui/XUIElement.hpp>
#include <com/sun/star/ui/XUIElementSettings.hpp>

#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

using css::beans::PropertyValue;
using css::container::XIndexContainer;

constexpr int kControlPopup = 10;
constexpr const char* kMenuBar = "private:resource/menubar/menubar";

// "分析报表(&B)" -> "分析报表(~B)": the accelerator in this host's notation.
OUString label(const std::string& caption) {
  std::string out;
  for (char c : caption) out += c == '&' ? '~' : c;
  return to_ou(out);
}

OUString command_of(const Sequence<PropertyValue>& entry) {
  OUString url;
  for (const auto& p : entry)
    if (p.Name == "CommandURL") p.Value >>= url;
  return url;
}

class MenuWriter {
 public:
  MenuWriter(Reference<css::uno::XComponentContext> ctx, Reference<XIndexContainer> bar)
      : ctx_(std::move(ctx)), factory_(bar, UNO_QUERY) {}

  Sequence<PropertyValue> popup(host::CommandBarControl& c) {
    Reference<XIndexContainer> items(factory_->createInstanceWithContext(ctx_), UNO_QUERY);
    for (int i = 1; i <= c.count(); ++i) {
      host::CommandBarControl& item = c.control(i);
      if (item.begin_group() && i > 1) append(items, separator());
      append(items, item.type() == kControlPopup ? popup(item) : button(item));
    }
    // A submenu's command only names it; it is never dispatched.
    return seq<PropertyValue>(
        {property("CommandURL", Any(to_ou(kMenuProtocol + std::string("menu:") + c.caption()))),
         property("Label", Any(label(c.caption()))),
         property("Type", Any(css::ui::ItemType::DEFAULT)),
         property("ItemDescriptorContainer", Any(items))});
  }

 private:
  Reference<css::uno::XComponentContext> ctx_;
  Reference<css::lang::XSingleComponentFactory> factory_;

  static void append(const Reference<XIndexContainer>& to, const Sequence<PropertyValue>& e) {
    to->insertByIndex(to->getCount(), Any(e));
  }
  static Sequence<PropertyValue> separator() {
    return seq<PropertyValue>({property("Type", Any(css::ui::ItemType::SEPARATOR_LINE))});
  }
  static Sequence<PropertyValue> button(host::CommandBarControl& c) {
    return seq<PropertyValue>({property("CommandURL", Any(to_ou(kMenuProtocol + c.on_action()))),
                               property("Label", Any(label(c.caption()))),
                               property("Type", Any(css::ui::ItemType::DEFAULT))});
  }
};

}  // namespace

void show_menu_bar(const Reference<css::uno::XComponentContext>& ctx,
                   const Reference<css::frame::XFrame>& frame, host::CommandBar& bar) {
  guarded("显示菜单", [&] {
    Reference<css::beans::XPropertySet> frame_props(frame, UNO_QUERY);
    if (!frame_props.is()) return;
    Reference<css::frame::XLayoutManager> layout;
    frame_props->getPropertyValue("LayoutManager") >>= layout;
    if (!layout.is()) return;
    Reference<css::ui::XUIElement> element =
        layout->getElement(OUString::createFromAscii(kMenuBar));
    Reference<css::ui::XUIElementSettings> settings(element, UNO_QUERY);
    if (!settings.is()) return;
    Reference<XIndexContainer> menus(settings->getSettings(true), UNO_QUERY);
    if (!menus.is()) return;

    const OUString ours = OUString::createFromAscii(kMenuProtocol);
    sal_Int32 at = menus->getCount();
    for (sal_Int32 i = menus->getCount() - 1; i >= 0; --i) {
      Sequence<PropertyValue> entry;
      menus->getByIndex(i) >>= entry;
      OUString url = command_of(entry);
      if (url.startsWith(ours)) {
        menus->removeByIndex(i);
        at = i;
      } else if (url == ".uno:WindowList") {
        at = i;  // LibreOffice's own place for an extension's menus: before 窗口
      }
    }
    MenuWriter writer(ctx, menus);
    for (int i = 1; i <= bar.count(); ++i) {
      host::CommandBarControl& c = bar.control(i);
      if (c.type() != kControlPopup) continue;
      menus->insertByIndex(at++, Any(writer.popup(c)));
    }
    // The window's menu bar only: the user's menu configuration stays as it was.
    Reference<css::beans::XPropertySet>(element, UNO_QUERY_THROW)
        ->setPropertyValue("Persistent", Any(false));
    settings->setSettings(Reference<css::container::XIndexAccess>(menus, UNO_QUERY));
  });
}

}  // namespace lo_host
