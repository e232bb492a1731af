#include <cmath>

#include "engine/formula/functions/registry.hpp"

namespace engine::formula {

namespace {

Value pick(const Value& cond, const Value& yes, const Value& no) {
  auto b = to_bool(cond);
  if (!b) return Value::error(*b.error);
  return b.value ? yes : no;
}

Operand fn_if(Call& c) {
  Operand cond = c.operand(0);
  auto branch = [&](std::size_t i) -> Operand {
    if (i >= c.size()) return Value::boolean(false);  // IF(x, y) with x false
    return c.operand(i);
  };
  if (c.array_mode && cond.is_multi()) {
    return c.ev.elementwise({cond, branch(1), branch(2)},
                            [](std::span<const Value> v) { return pick(v[0], v[1], v[2]); });
  }
  auto b = to_bool(c.ev.scalar(cond));
  if (!b) return Operand::error(*b.error);
  return branch(b.value ? 1 : 2);
}

Operand fn_iferror(Call& c) {
  Operand v = c.operand(0);
  if (c.array_mode && v.is_multi()) {
    return c.ev.elementwise({v, c.operand(1)},
                            [](std::span<const Value> x) { return x[0].is_error() ? x[1] : x[0]; });
  }
  Value x = c.ev.scalar(v);
  if (x.is_error()) return c.operand(1);
  return x;
}

// AND, OR and XOR over booleans and numbers (text inside ranges skipped).
Operand and_or(Call& c, int kind) {
  const bool is_and = kind == 0;
  bool any = false;
  bool result = is_and;
  std::optional<ErrorCode> error;
  visit_args(c, [&](const Value& v, bool from_range, std::int64_t) {
    if (v.is_error()) {
      error = v.error_code();
      return false;
    }
    bool b;
    if (from_range) {
      if (v.is_number()) {
        b = v.number() != 0;
      } else if (v.is_bool()) {
        b = v.boolean_value();
      } else {
        return true;  // text in ranges is skipped
      }
    } else {
      auto x = to_bool(v);
      if (!x) {
        error = *x.error;
        return false;
      }
      b = x.value;
    }
    any = true;
    result = kind == 0 ? (result && b) : kind == 1 ? (result || b) : (result != b);
    return true;
  });
  if (error) return Operand::error(*error);
  if (!any) return Operand::error(ErrorCode::Value);
  return Value::boolean(result);
}

Operand fn_choose(Call& c) {
  auto i = to_number(c.value(0));
  if (!i) return Operand::error(*i.error);
  double k = std::trunc(i.value);
  if (k < 1 || k >= static_cast<double>(c.size())) return Operand::error(ErrorCode::Value);
  return c.operand(static_cast<std::size_t>(k));
}

Operand fn_ifna(Call& c) {
  auto is_na = [](const Value& v) { return v.is_error() && v.error_code() == ErrorCode::NA; };
  Operand v = c.operand(0);
  if (c.array_mode && v.is_multi()) {
    return c.ev.elementwise({v, c.operand(1)},
                            [&](std::span<const Value> x) { return is_na(x[0]) ? x[1] : x[0]; });
  }
  Value x = c.ev.scalar(v);
  if (is_na(x)) return c.operand(1);
  return x;
}

// IFS(cond1, value1, ...): the value of the first true condition; none is #N/A.
Operand fn_ifs(Call& c) {
  if (c.size() % 2 != 0) return Operand::error(ErrorCode::Value);
  for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
    auto b = to_bool(c.value(i));
    if (!b) return Operand::error(*b.error);
    if (b.value) return c.operand(i + 1);
  }
  return Operand::error(ErrorCode::NA);
}

// SWITCH(expr, value1, result1, ..., [default]).
Operand fn_switch(Call& c) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  std::size_t i = 1;
  for (; i + 1 < c.size(); i += 2) {
    Value v = c.value(i);
    if (v.is_error()) return v;
    if (x.type() == v.type() && compare_values(x, v) == 0) return c.operand(i + 1);
    if (x.is_empty() && compare_values(x, v) == 0) return c.operand(i + 1);
  }
  if (i < c.size()) return c.operand(i);
  return Operand::error(ErrorCode::NA);
}

}  // namespace

void add_logical_functions(std::vector<FunctionDef>& out) {
  out.push_back({"IF", 2, 3, fn_if});
  out.push_back({"IFERROR", 2, 2, fn_iferror});
  out.push_back({"AND", 1, -1, [](Call& c) { return and_or(c, 0); }, nullptr, true});
  out.push_back({"OR", 1, -1, [](Call& c) { return and_or(c, 1); }, nullptr, true});
  out.push_back({"XOR", 1, -1, [](Call& c) { return and_or(c, 2); }, nullptr, true});
  out.push_back({"IFNA", 2, 2, fn_ifna});
  out.push_back({"IFS", 2, -1, fn_ifs});
  out.push_back({"SWITCH", 3, -1, fn_switch});
  out.push_back({"CHOOSE", 2, -1, fn_choose});
  out.push_back({"NOT", 1, 1, nullptr, [](std::span<const Value> a) {
                   auto b = to_bool(a[0]);
                   if (!b) return Value::error(*b.error);
                   return Value::boolean(!b.value);
                 }});
  out.push_back(
      {"TRUE", 0, 0, nullptr, [](std::span<const Value>) { return Value::boolean(true); }});
  out.push_back(
      {"FALSE", 0, 0, nullptr, [](std::span<const Value>) { return Value::boolean(false); }});
}

}  // namespace engine::formula
