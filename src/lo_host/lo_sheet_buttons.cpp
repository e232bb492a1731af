// Command buttons on the sheet, and its background picture.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <cstring>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XControlShape.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/form/FormButtonType.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XEventAttacherManager.hpp>

#include "host/automation.hpp"
#include "lo_host/lo_application.hpp"
#include "lo_host/lo_page_setup.hpp"
#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

constexpr char kButtonUrl[] = "vnd.scorvane:";

// A command button as a form button of the sheet's draw page: its click dispatches
// the button's macro through the extension's protocol handler.
class LoButton : public host::CommandButton {
 public:
  LoButton(Reference<css::drawing::XControlShape> shape) : shape_(std::move(shape)) {}
  std::string name() const override { return text("Name"); }
  std::string caption() const override { return text("Label"); }
  std::string macro() const override { return text("TargetURL").substr(std::strlen(kButtonUrl)); }
  bool visible() const override { return get(props(shape_), "Visible", true); }
  void set_visible(bool v) override {
    guarded_set(
        "无法显示或隐藏按钮", [&] { return props(shape_); }, "Visible", Any(v));
  }
  void set_name(const std::string& n) override {
    guarded_set(
        "无法给按钮改名", [&] { return model(); }, "Name", Any(to_ou(n)));
  }
  void set_macro(const std::string& m) override {
    guarded_set(
        "无法指定按钮的宏", [&] { return model(); }, "TargetURL", Any(to_ou(kButtonUrl + m)));
  }
  const Reference<css::drawing::XControlShape>& shape() const { return shape_; }

 private:
  Reference<css::drawing::XControlShape> shape_;
  Props model() const { return props(shape_->getControl()); }
  std::string text(const char* property) const { return to_utf8(get<OUString>(model(), property)); }
};

// The model of a shape's push button; null where the shape is none.
Props button_model(const Reference<css::drawing::XControlShape>& shape) {
  if (!shape.is() || !shape->getControl().is()) return {};
  Props model(shape->getControl(), UNO_QUERY);
  if (!model.is() || !model->getPropertySetInfo()->hasPropertyByName("TargetURL")) return {};
  return model;
}

bool is_scorvane_button(const Reference<css::drawing::XControlShape>& shape) {
  Props model = button_model(shape);
  return model.is() && get<OUString>(model, "TargetURL").startsWith(kButtonUrl);
}

// The click dispatches the macro through the extension's protocol handler.
void bind_button(const Props& model, const std::string& name, const std::string& macro) {
  model->setPropertyValue("Name", Any(to_ou(name)));
  model->setPropertyValue("ButtonType", Any(css::form::FormButtonType_URL));
  model->setPropertyValue("TargetURL", Any(to_ou(kButtonUrl + macro)));
}

}  // namespace

host::CommandButton* LoSheet::button(const std::string& n) {
  for (host::CommandButton* b : buttons())
    if (host::same_name(b->name(), n)) return b;
  return nullptr;
}

std::vector<host::CommandButton*> LoSheet::buttons() {
  require_live();
  // The draw page is the truth: buttons come and go with their shapes.
  std::vector<host::CommandButton*> out;
  guarded("无法读取按钮", [&] {
    Reference<css::drawing::XDrawPageSupplier> dps(sheet_, UNO_QUERY_THROW);
    auto page = dps->getDrawPage();
    std::vector<std::unique_ptr<host::CommandButton>> now;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
      Reference<css::drawing::XControlShape> shape(page->getByIndex(i), UNO_QUERY);
      if (!is_scorvane_button(shape)) continue;
      auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](const auto& b) {
        return b && static_cast<LoButton&>(*b).shape() == shape;
      });
      if (it != buttons_.end()) {
        now.push_back(std::move(*it));
      } else {
        now.push_back(std::make_unique<LoButton>(shape));
      }
    }
    buttons_ = std::move(now);
    for (auto& b : buttons_) out.push_back(b.get());
  });
  return out;
}

host::CommandButton& LoSheet::add_button(const std::string& name, const std::string& caption,
                                         const std::string& macro, bool visible) {
  if (button(name)) throw host::HostError("工作表上已有按钮“" + name + "”");
  guarded("无法添加按钮“" + caption + "”", [&] {
    Reference<css::lang::XMultiServiceFactory> f(book_.doc(), UNO_QUERY_THROW);
    Props model(f->createInstance("com.sun.star.form.component.CommandButton"), UNO_QUERY_THROW);
    model->setPropertyValue("Label", Any(to_ou(caption)));
    bind_button(model, name, macro);
    Reference<css::drawing::XControlShape> shape(
        f->createInstance("com.sun.star.drawing.ControlShape"), UNO_QUERY_THROW);
    auto page = Reference<css::drawing::XDrawPageSupplier>(sheet_, UNO_QUERY_THROW)->getDrawPage();
    // Beside the sheet's own area, one under the other.
    sal_Int32 n = page->getCount();
    shape->setPosition(css::awt::Point(24000, 1000 + n * 1000));
    shape->setSize(css::awt::Size(5000, 800));
    shape->setControl(Reference<css::awt::XControlModel>(model, UNO_QUERY_THROW));
    page->add(Reference<css::drawing::XShape>(shape, UNO_QUERY_THROW));
    props(shape)->setPropertyValue("Visible", Any(visible));
  });
  host::CommandButton* b = button(name);
  if (!b) throw host::HostError("无法添加按钮“" + caption + "”");
  return *b;
}

bool LoSheet::adopt_button(const std::string& name, const std::string& caption,
                           const std::string& macro, bool visible) {
  require_live();
  bool adopted = false;
  guarded("无法添加按钮“" + caption + "”", [&] {
    auto page = Reference<css::drawing::XDrawPageSupplier>(sheet_, UNO_QUERY_THROW)->getDrawPage();
    for (sal_Int32 i = 0; i < page->getCount() && !adopted; ++i) {
      Reference<css::drawing::XControlShape> shape(page->getByIndex(i), UNO_QUERY);
      if (!shape.is() || is_scorvane_button(shape)) continue;
      Props model = button_model(shape);
      if (!model.is() || to_utf8(get<OUString>(model, "Label")) != caption) continue;
      // The click dispatches the macro through the protocol handler, and nothing else:
      // whatever script the file bound to the button goes.
      Reference<css::container::XChild> child(model, UNO_QUERY);
      Reference<css::script::XEventAttacherManager> events(
          child.is() ? child->getParent() : Reference<css::uno::XInterface>(), UNO_QUERY);
      Reference<css::container::XIndexAccess> form(events, UNO_QUERY);
      for (sal_Int32 k = 0; form.is() && k < form->getCount(); ++k)
        if (Reference<css::uno::XInterface>(form->getByIndex(k), UNO_QUERY) ==
            Reference<css::uno::XInterface>(model, UNO_QUERY))
          events->revokeScriptEvents(k);
      bind_button(model, name, macro);
      props(shape)->setPropertyValue("Visible", Any(visible));
      adopted = true;
    }
  });
  return adopted;
}

void LoSheet::set_background(const std::string& image_bytes, const std::string& type) {
  require_live();
  guarded("无法设置工作表背景",
          [&] { write_background(page_sheet(), book_.app().context(), image_bytes, type); });
}

bool LoSheet::has_background() {
  require_live();
  bool out = false;
  guarded("无法读取工作表背景", [&] { out = read_has_background(page_sheet()); });
  return out;
}

}  // namespace lo_host
