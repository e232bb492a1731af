// Drop-down lists of fixed choices.

#include "lo_host/lo_sheet.hpp"

#include <com/sun/star/sheet/TableValidationVisibility.hpp>
#include <com/sun/star/sheet/ValidationAlertStyle.hpp>
#include <com/sun/star/sheet/ValidationType.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>

#include "lo_host/uno_util.hpp"

namespace lo_host {

void LoSheet::set_list_validation(const host::Rect& r, const std::vector<std::string>& choices,
                                  const std::string& error_title,
                                  const std::string& error_message) {
  guarded("无法设置数据有效性", [&] {
    Props p = props(range(r));
    Props v(p->getPropertyValue("Validation"), UNO_QUERY_THROW);
    // The list as a formula of quoted texts, as this host keeps fixed lists.
    std::string list;
    for (const auto& c : choices) {
      if (!list.empty()) list += ";";
      std::string quoted;
      for (char ch : c) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      list += "\"" + quoted + "\"";
    }
    v->setPropertyValue("Type", Any(css::sheet::ValidationType_LIST));
    v->setPropertyValue("ShowList", Any(css::sheet::TableValidationVisibility::UNSORTED));
    Reference<css::sheet::XSheetCondition>(v, UNO_QUERY_THROW)->setFormula1(to_ou(list));
    v->setPropertyValue("ShowErrorMessage", Any(true));
    v->setPropertyValue("ErrorTitle", Any(to_ou(error_title)));
    v->setPropertyValue("ErrorMessage", Any(to_ou(error_message)));
    v->setPropertyValue("ErrorAlertStyle", Any(css::sheet::ValidationAlertStyle_STOP));
    v->setPropertyValue("IgnoreBlankCells", Any(true));
    p->setPropertyValue("Validation", Any(v));
  });
}

std::vector<std::string> LoSheet::list_validation(std::int32_t row, std::int32_t col) {
  std::vector<std::string> out;
  guarded("无法读取数据有效性", [&] {
    Props v(props(sheet_->getCellByPosition(col - 1, row - 1))->getPropertyValue("Validation"),
            UNO_QUERY_THROW);
    if (get(v, "Type", css::sheet::ValidationType_ANY) != css::sheet::ValidationType_LIST) return;
    std::string f =
        to_utf8(Reference<css::sheet::XSheetCondition>(v, UNO_QUERY_THROW)->getFormula1());
    // "a";"b" -> a, b (a doubled quote inside a text is one quote)
    std::string cur;
    bool in = false, any = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      char ch = f[i];
      if (in) {
        if (ch == '"' && i + 1 < f.size() && f[i + 1] == '"') {
          cur += '"';
          ++i;
        } else if (ch == '"') {
          in = false;
        } else {
          cur += ch;
        }
      } else if (ch == '"') {
        in = any = true;
      } else if (ch == ';' || ch == ',') {
        out.push_back(cur);
        cur.clear();
      }
    }
    if (any) out.push_back(cur);
  });
  return out;
}

}  // namespace lo_host
