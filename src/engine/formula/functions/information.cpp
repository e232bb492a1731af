// What a value or a cell is: the IS functions, TYPE, ERROR.TYPE, N, NA and CELL.

#include <cmath>

#include "engine/formula/functions/registry.hpp"

namespace engine::formula {

namespace {

Value is(std::span<const Value> a, bool (*test)(const Value&)) {
  return Value::boolean(test(a[0]));
}

// ISEVEN and ISODD truncate; text that is no number is #VALUE!.
Value parity(std::span<const Value> a, bool even) {
  if (a[0].is_bool()) return Value::error(ErrorCode::Value);
  auto x = to_number(a[0]);
  if (!x) return Value::error(*x.error);
  bool is_even = std::fmod(std::trunc(x.value), 2) == 0;
  return Value::boolean(is_even == even);
}

Value fn_error_type(std::span<const Value> a) {
  if (!a[0].is_error()) return Value::error(ErrorCode::NA);
  return Value(static_cast<double>(static_cast<int>(a[0].error_code()) + 1));
}

Operand fn_type(Call& c) {
  Operand o = c.operand(0);
  if (o.is_multi()) return Value(64.0);
  Value v = c.ev.scalar(o);
  switch (v.type()) {
    case Value::Type::Text:
      return Value(2.0);
    case Value::Type::Bool:
      return Value(4.0);
    case Value::Type::Error:
      return Value(16.0);
    default:
      return Value(1.0);
  }
}

Operand fn_isref(Call& c) {
  return Value::boolean(c.operand(0).is_ref());
}

Operand fn_isformula(Call& c) {
  Operand o = c.operand(0);
  if (!o.is_ref()) {
    if (o.is_value() && o.value().is_error()) return o;
    return Operand::error(ErrorCode::Value);
  }
  const RangeRef& r = o.ref();
  return Value::boolean(c.ev.ctx.formula_at(r.sheet, r.rect.top, r.rect.left) != nullptr);
}

Value fn_n(std::span<const Value> a) {
  switch (a[0].type()) {
    case Value::Type::Number:
    case Value::Type::Error:
      return a[0];
    case Value::Type::Bool:
      return Value(a[0].boolean_value() ? 1.0 : 0.0);
    default:
      return Value(0.0);
  }
}

// CELL(info_type, [reference]): the common kinds of information about the top-left
// cell of the reference (the formula's own cell when none is given).
Operand fn_cell(Call& c) {
  auto kind = to_text(c.value(0));
  if (!kind) return Operand::error(*kind.error);
  std::string k;
  for (char ch : kind.value) k += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  RangeRef at{c.ev.sheet, Rect::cell(c.ev.origin.row, c.ev.origin.col)};
  if (c.size() > 1 && !c.missing(1)) {
    Operand o = c.operand(1);
    if (!o.is_ref()) {
      if (o.is_value() && o.value().is_error()) return o;
      return Operand::error(ErrorCode::Value);
    }
    at = o.ref();
  }
  std::int32_t row = at.rect.top, col = at.rect.left;
  if (k == "row") return Value(static_cast<double>(row));
  if (k == "col") return Value(static_cast<double>(col));
  if (k == "address") {
    // Appended piece by piece: GCC 12 misreads "$" + std::string under -Wrestrict.
    std::string a;
    if (at.sheet != c.ev.sheet) {
      std::string name = c.ev.ctx.sheet_name(at.sheet);
      if (!name.empty()) a.append(quote_sheet_name(name)).append("!");
    }
    a.append("$").append(column_letters(col)).append("$").append(std::to_string(row));
    return Value(a);
  }
  Value v = c.ev.ctx.cell_value(at.sheet, row, col);
  if (k == "contents") return v.is_empty() ? Value(0.0) : v;
  if (k == "type") return Value(v.is_empty() ? "b" : v.is_text() ? "l" : "v");
  if (k == "prefix") return Value(v.is_text() ? "'" : "");
  return Operand::error(ErrorCode::Value);
}

}  // namespace

void add_information_functions(std::vector<FunctionDef>& out) {
  out.push_back(
      {"NA", 0, 0, nullptr, [](std::span<const Value>) { return Value::error(ErrorCode::NA); }});
  out.push_back({"ISBLANK", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return v.is_empty(); });
                 }});
  out.push_back({"ISERROR", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return v.is_error(); });
                 }});
  out.push_back({"ISERR", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) {
                     return v.is_error() && v.error_code() != ErrorCode::NA;
                   });
                 }});
  out.push_back({"ISNA", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) {
                     return v.is_error() && v.error_code() == ErrorCode::NA;
                   });
                 }});
  out.push_back({"ISNUMBER", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return v.is_number(); });
                 }});
  out.push_back({"ISTEXT", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return v.is_text(); });
                 }});
  out.push_back({"ISNONTEXT", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return !v.is_text(); });
                 }});
  out.push_back({"ISLOGICAL", 1, 1, nullptr, [](std::span<const Value> a) {
                   return is(a, [](const Value& v) { return v.is_bool(); });
                 }});
  out.push_back(
      {"ISEVEN", 1, 1, nullptr, [](std::span<const Value> a) { return parity(a, true); }});
  out.push_back(
      {"ISODD", 1, 1, nullptr, [](std::span<const Value> a) { return parity(a, false); }});
  out.push_back({"ISREF", 1, 1, fn_isref});
  out.push_back({"ISFORMULA", 1, 1, fn_isformula});
  out.push_back({"ERROR.TYPE", 1, 1, nullptr, fn_error_type});
  out.push_back({"TYPE", 1, 1, fn_type});
  out.push_back({"N", 1, 1, nullptr, fn_n});
  out.push_back({"CELL", 1, 2, fn_cell});
}

}  // namespace engine::formula
