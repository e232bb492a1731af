#include "lo_host/uno_util.hpp"

#include <rtl/strbuf.hxx>

namespace lo_host {

OUString to_ou(const std::string& utf8) {
  return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

std::string to_utf8(const OUString& s) {
  rtl::OString o = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<std::size_t>(o.getLength()));
}

css::uno::Any to_any(const host::Value& v) {
  if (v.is_number()) return css::uno::Any(v.number());
  if (v.is_text()) return css::uno::Any(to_ou(v.text()));
  if (v.is_bool()) return css::uno::Any(v.boolean_value() ? 1.0 : 0.0);
  if (v.is_error()) return css::uno::Any(to_ou(v.error_text()));
  // An empty text clears the cell; a void would be taken for #N/A.
  return css::uno::Any(OUString());
}

host::Value to_value(const css::uno::Any& a) {
  double d = 0;
  if (a >>= d) return host::Value(d);
  OUString s;
  if (a >>= s) {
    if (s.isEmpty()) return host::Value();
    return host::Value(to_utf8(s));
  }
  bool b = false;
  if (a >>= b) return host::Value::boolean(b);
  return host::Value();
}

css::table::CellRangeAddress to_address(const host::Rect& r, sal_Int16 sheet) {
  css::table::CellRangeAddress a;
  a.Sheet = sheet;
  a.StartColumn = r.left - 1;
  a.StartRow = r.top - 1;
  a.EndColumn = r.right - 1;
  a.EndRow = r.bottom - 1;
  return a;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
  return css::beans::PropertyValue(OUString::createFromAscii(name), 0, value,
                                   css::beans::PropertyState_DIRECT_VALUE);
}

void rethrow_as_host_error(const std::string& what, const css::uno::Exception& e) {
  std::string message = to_utf8(e.Message);
  throw host::HostError(what + (message.empty() ? "" : "：" + message));
}

void guarded(const std::string& what, const std::function<void()>& f) {
  try {
    f();
  } catch (const css::uno::Exception& e) {
    rethrow_as_host_error(what, e);
  }
}

}  // namespace lo_host
