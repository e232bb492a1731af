#include <cmath>

#include "engine/formula/functions/registry.hpp"
#include "engine/formula/functions/rounding.hpp"

namespace engine::formula {

namespace {

Value with_number(const Value& v, double (*fn)(double)) {
  auto x = to_number(v);
  if (!x) return Value::error(*x.error);
  return number_value(fn(x.value));
}

Value round_impl(std::span<const Value> a, RoundMode mode) {
  auto x = to_number(a[0]);
  if (!x) return Value::error(*x.error);
  auto d = to_number(a.size() > 1 ? a[1] : Value(0.0));
  if (!d) return Value::error(*d.error);
  return number_value(round_to_digits(x.value, d.value, mode));
}

// Compensated (Neumaier) summation: the order of the addends no longer shows in the
// last bits, and the result is taken as a cell shows it, so 60.1 + 70.2 + 80.3 is the
// same 210.6 in any order and equals a typed 210.6 (ranks, sorting and score lines
// compare equal totals as equal).
Operand fn_sum(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  double s = 0, lost = 0, largest = 0;
  for (double x : nums.value) {
    const double t = s + x;
    lost += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
    largest = std::fmax(largest, std::fabs(x));
  }
  // Addends that cancel within the rounding of their decimal values (half a unit in
  // the last place each) leave 0, not noise; 1E+15 + 1 - 1E+15 keeps its 1.
  const double sum = s + lost;
  const double noise = largest * static_cast<double>(nums.value.size()) * 0x1p-52;
  if (std::fabs(sum) <= noise) return number_value(0.0);
  return number_value(shown_value(sum));
}

Operand fn_product(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Value(0.0);
  double p = 1;
  for (double x : nums.value) p *= x;
  return number_value(p);
}

Operand fn_sumproduct(Call& c) {
  std::vector<ArrayPtr> arrays;
  for (std::size_t i = 0; i < c.size(); ++i) {
    Operand o = c.operand(i);
    if (o.is_value() && o.value().is_error()) return o;
    arrays.push_back(c.ev.array(o));
    if (arrays.back()->rows != arrays[0]->rows || arrays.back()->cols != arrays[0]->cols) {
      return Operand::error(ErrorCode::Value);
    }
  }
  std::vector<Operand> ops(arrays.begin(), arrays.end());
  std::optional<ErrorCode> error;
  double sum = 0;
  auto product = [](std::span<const Value> v) -> Value {
    double p = 1;
    for (const Value& x : v) {
      if (x.is_error()) return x;
      p *= x.is_number() ? x.number() : 0;  // text, booleans and blanks count as 0
    }
    return Value(p);
  };
  Operand prod = ops.size() == 1 ? Operand(arrays[0]) : c.ev.elementwise(ops, product);
  if (prod.is_value()) return prod;
  prod.array()->for_each([&](const Value& v, std::int64_t count) {
    if (error) return;
    if (v.is_error()) {
      error = v.error_code();
    } else if (v.is_number()) {
      sum = add_cancelling(sum, v.number() * static_cast<double>(count));
    }
  });
  if (error) return Operand::error(*error);
  return number_value(sum);
}

Operand fn_rand(Call& c) {
  return Value(c.ev.ctx.random());
}

}  // namespace

void add_math_functions(std::vector<FunctionDef>& out) {
  out.push_back({"SUM", 1, -1, fn_sum, nullptr, true});
  out.push_back({"PRODUCT", 1, -1, fn_product, nullptr, true});
  out.push_back({"SUMPRODUCT", 1, -1, fn_sumproduct, nullptr, true});
  out.push_back({"RAND", 0, 0, fn_rand, nullptr, false, true});
  out.push_back({"ABS", 1, 1, nullptr, [](std::span<const Value> a) {
                   return with_number(a[0], [](double x) { return std::fabs(x); });
                 }});
  out.push_back({"INT", 1, 1, nullptr, [](std::span<const Value> a) {
                   return with_number(a[0], [](double x) { return std::floor(x); });
                 }});
  out.push_back({"SQRT", 1, 1, nullptr, [](std::span<const Value> a) {
                   auto x = to_number(a[0]);
                   if (!x) return Value::error(*x.error);
                   if (x.value < 0) return Value::error(ErrorCode::Num);
                   return number_value(std::sqrt(x.value));
                 }});
  out.push_back({"POWER", 2, 2, nullptr,
                 [](std::span<const Value> a) { return scalar_binary(Op::Pow, a[0], a[1]); }});
  out.push_back({"MOD", 2, 2, nullptr, [](std::span<const Value> a) {
                   auto x = to_number(a[0]);
                   if (!x) return Value::error(*x.error);
                   auto y = to_number(a[1]);
                   if (!y) return Value::error(*y.error);
                   if (y.value == 0) return Value::error(ErrorCode::Div0);
                   double r = std::fmod(x.value, y.value);
                   if (r != 0 && ((r < 0) != (y.value < 0))) r += y.value;  // sign of the divisor
                   return number_value(r);
                 }});
  out.push_back({"ROUND", 2, 2, nullptr,
                 [](std::span<const Value> a) { return round_impl(a, RoundMode::HalfAway); }});
  out.push_back({"ROUNDUP", 2, 2, nullptr,
                 [](std::span<const Value> a) { return round_impl(a, RoundMode::Up); }});
  out.push_back({"ROUNDDOWN", 2, 2, nullptr,
                 [](std::span<const Value> a) { return round_impl(a, RoundMode::Down); }});
}

}  // namespace engine::formula
