#pragma once
// Conversions between the host interface's types and UNO's: text, values, addresses,
// and UNO exceptions as host errors; and the property, sheet-range and table look-up
// helpers the host's modules share.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/FormulaToken.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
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

// Points (1/72 inch) in this host's 1/100 mm.
sal_Int32 points_to_hmm(double points);

// A cell of the host (1-based) on a sheet of this host (0-based).
css::table::CellAddress cell_address(sal_Int16 sheet, std::int32_t row, std::int32_t col);

// "=A1+1" or "A1+1" parsed for the cell at `at`.
css::uno::Sequence<css::sheet::FormulaToken> parse_formula(
    const Reference<css::sheet::XFormulaParser>& parser, const std::string& formula,
    const css::table::CellAddress& at);

// A sheet's 0-based position in its document.
sal_Int16 sheet_index(const Reference<css::sheet::XSpreadsheet>& sheet);
// The rectangle clamped to this host's sheet size; outside the sheet it is an error.
host::Rect clamp_to_sheet(const Reference<css::sheet::XSpreadsheet>& sheet, const host::Rect& r);
// The rectangle, clamped, as a range of the sheet.
Reference<css::table::XCellRange> sheet_range(const Reference<css::sheet::XSpreadsheet>& sheet,
                                              const host::Rect& r);

// Copies the first cells of the range over the rest of it in direction `d`.
void fill_copies(const Reference<css::table::XCellRange>& range, css::sheet::FillDirection d);

// Property access: every object here is reached by its properties.
using Props = Reference<css::beans::XPropertySet>;
Props props(const Reference<css::uno::XInterface>& x);
// The properties of one whole column or row of `sheet` (1-based).
Props column_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t col);
Props row_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t row);
// A property's value, or `fallback` where it has none of that type.
template <class T>
T get(const Props& p, const char* name, T fallback = T()) {
  p->getPropertyValue(OUString::createFromAscii(name)) >>= fallback;
  return fallback;
}

// The value paired with `key` in a table of pairs (the first such pair), or `fallback`.
template <class K, class V, std::size_t N>
V lookup(const std::pair<K, V> (&table)[N], const K& key, V fallback) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return fallback;
}
// The other way: the key of the first pair with `value`, or `fallback`.
template <class K, class V, std::size_t N>
K reverse_lookup(const std::pair<K, V> (&table)[N], const V& value, K fallback) {
  for (const auto& [k, v] : table)
    if (v == value) return k;
  return fallback;
}

// Runs `f`, turning any UNO exception into a HostError with its message.
void guarded(const std::string& what, const std::function<void()>& f);
// A property of the object `of` gives, read or written; a failure is a HostError
// saying `what`.
template <class T>
T guarded_get(const std::string& what, const std::function<Props()>& of, const char* name,
              T fallback = T()) {
  guarded(what, [&] { fallback = get<T>(of(), name, fallback); });
  return fallback;
}
void guarded_set(const std::string& what, const std::function<Props()>& of, const char* name,
                 const Any& value);
[[noreturn]] void rethrow_as_host_error(const std::string& what, const css::uno::Exception& e);

}  // namespace lo_host
