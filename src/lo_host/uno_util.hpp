#pragma once
// Conversions between the host interface's types and UNO's: text, values, addresses,
// and UNO exceptions as host errors.

#include <functional>
#include <initializer_list>
#include <string>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include "host/host.hpp"

namespace lo_host {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

// A sequence from a list (this SDK's Sequence has no list constructor).
template <class T>
css::uno::Sequence<T> seq(std::initializer_list<T> items) {
  css::uno::Sequence<T> out(static_cast<sal_Int32>(items.size()));
  sal_Int32 i = 0;
  for (const T& t : items) out.getArray()[i++] = t;
  return out;
}

OUString to_ou(const std::string& utf8);

// A named argument or setting ("Hidden", true), as media descriptors and menu entries
// take them.
css::beans::PropertyValue property(const char* name, const css::uno::Any& value);
std::string to_utf8(const OUString& s);

// A cell value as the range data arrays carry it (double, or text; empty text for blank).
css::uno::Any to_any(const host::Value& v);
// Blank for void and for the empty text the data arrays give for empty cells.
host::Value to_value(const css::uno::Any& a);

// A rectangle of the host (1-based, inclusive) on a sheet of this host (0-based).
css::table::CellRangeAddress to_address(const host::Rect& r, sal_Int16 sheet);

// Runs `f`, turning any UNO exception into a HostError with its message.
void guarded(const std::string& what, const std::function<void()>& f);
[[noreturn]] void rethrow_as_host_error(const std::string& what, const css::uno::Exception& e);

}  // namespace lo_host
