#include <algorithm>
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

// x / step snapped to a whole number when it is one within the last bits, so that
// CEILING(0.3,0.1) does not go up to 0.4 on binary noise.
double steps(double x, double step) {
  double q = x / step;
  double r = std::round(q);
  if (std::fabs(q - r) <= 1e-12 * std::max(1.0, std::fabs(q))) return r;
  return q;
}

Value fn_ceiling(std::span<const Value> a) {
  return with_numbers(a, [&](const double* x) {
    double sig = a.size() > 1 ? x[1] : (x[0] < 0 ? -1 : 1);
    if (x[0] == 0 || sig == 0) return Value(0.0);
    if (x[0] > 0 && sig < 0) return Value::error(ErrorCode::Num);
    return number_value(std::ceil(steps(x[0], sig)) * sig);
  });
}

Value fn_floor(std::span<const Value> a) {
  return with_numbers(a, [&](const double* x) {
    double sig = a.size() > 1 ? x[1] : (x[0] < 0 ? -1 : 1);
    if (x[0] == 0) return Value(0.0);
    if (sig == 0) return Value::error(ErrorCode::Div0);
    if (x[0] > 0 && sig < 0) return Value::error(ErrorCode::Num);
    return number_value(std::floor(steps(x[0], sig)) * sig);
  });
}

// CEILING.MATH and FLOOR.MATH: the step's sign is ignored; `mode` turns negative
// numbers the other way (away from zero for CEILING, towards it for FLOOR).
Value ceiling_floor_math(std::span<const Value> a, bool ceiling) {
  auto x = number_arg(a, 0);
  if (!x) return Value::error(*x.error);
  auto sig = number_arg(a, 1, 1);
  if (!sig) return Value::error(*sig.error);
  auto mode = number_arg(a, 2, 0);
  if (!mode) return Value::error(*mode.error);
  double step = std::fabs(sig.value);
  if (step == 0 || x.value == 0) return Value(0.0);
  double q = steps(x.value, step);
  bool up = ceiling;
  if (x.value < 0 && mode.value != 0) up = !up;
  return number_value((up ? std::ceil(q) : std::floor(q)) * step);
}

Value fn_mround(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    if (x[1] == 0) return Value(0.0);
    if ((x[0] < 0) != (x[1] < 0) && x[0] != 0) return Value::error(ErrorCode::Num);
    return number_value(round_to_digits(steps(x[0], x[1]), 0, RoundMode::HalfAway) * x[1]);
  });
}

Value even_odd(std::span<const Value> a, bool even) {
  return with_numbers(a, [even](const double* x) {
    double m = std::ceil(std::fabs(steps(x[0], 1)));
    if (even) {
      if (std::fmod(m, 2) != 0) m += 1;
    } else if (std::fmod(m, 2) == 0) {
      m += 1;
    }
    return number_value(x[0] < 0 ? -m : m);
  });
}

// A function of one number with a domain: outside it, #NUM!.
template <class Ok, class F>
Value unary(std::span<const Value> a, Ok ok, F fn) {
  return with_numbers(a, [&](const double* x) {
    if (!ok(x[0])) return Value::error(ErrorCode::Num);
    return number_value(fn(x[0]));
  });
}

bool any(double) {
  return true;
}

double factorial(double n) {
  double p = 1;
  for (double i = 2; i <= n; ++i) p *= i;
  return p;
}

Value fn_fact(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double n = std::floor(x[0]);
    if (n < 0 || n > 170) return Value::error(ErrorCode::Num);
    return number_value(factorial(n));
  });
}

Value fn_factdouble(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double n = std::floor(x[0]);
    if (n < -1 || n > 300) return Value::error(ErrorCode::Num);
    double p = 1;
    for (double i = n; i > 1; i -= 2) p *= i;
    return number_value(p);
  });
}

// n!/(n-k)!, divided by k! for combinations; whole results rounded to whole numbers.
Value combin_permut(std::span<const Value> a, bool combin) {
  return with_numbers(a, [combin](const double* x) {
    double n = std::trunc(x[0]), k = std::trunc(x[1]);
    if (n < 0 || k < 0 || n < k) return Value::error(ErrorCode::Num);
    double p = 1;
    if (combin) {
      k = std::min(k, n - k);
      for (double i = 1; i <= k; ++i) p = p * (n - k + i) / i;
      p = std::round(p);
    } else {
      for (double i = 0; i < k; ++i) p *= n - i;
    }
    return number_value(p);
  });
}

Operand gcd_lcm(Call& c, bool gcd) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  double acc = gcd ? 0 : 1;
  for (double x : nums.value) {
    if (x < 0 || x >= 9007199254740992.0) return Operand::error(ErrorCode::Num);
    double n = std::trunc(x);
    if (gcd) {
      double a = acc, b = n;
      while (b != 0) {
        double t = std::fmod(a, b);
        a = b;
        b = t;
      }
      acc = a;
    } else {
      if (n == 0 || acc == 0) {
        acc = 0;
        continue;
      }
      double a = acc, b = n;
      while (b != 0) {
        double t = std::fmod(a, b);
        a = b;
        b = t;
      }
      acc = acc / a * n;
    }
  }
  return number_value(acc);
}

Operand fn_sumsq(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  double s = 0;
  for (double x : nums.value) s += x * x;
  return number_value(s);
}

// SUMX2MY2, SUMX2PY2, SUMXMY2: over the positions where both arrays hold numbers.
Operand sum_pairs(Call& c, double (*term)(double, double)) {
  auto x = array_arg(c, 0);
  if (!x) return Operand::error(*x.error);
  auto y = array_arg(c, 1);
  if (!y) return Operand::error(*y.error);
  if (x.value->size() != y.value->size()) return Operand::error(ErrorCode::NA);
  double s = 0;
  const Array &a = *x.value, &b = *y.value;
  for (std::int32_t i = 0; i < a.rows; ++i) {
    for (std::int32_t j = 0; j < a.cols; ++j) {
      std::int64_t k = std::int64_t{i} * a.cols + j;
      const Value& u = a.at(i, j);
      const Value& v =
          b.at(static_cast<std::int32_t>(k / b.cols), static_cast<std::int32_t>(k % b.cols));
      if (u.is_error()) return Operand(u);
      if (v.is_error()) return Operand(v);
      if (u.is_number() && v.is_number()) s += term(u.number(), v.number());
    }
  }
  return number_value(s);
}

Operand fn_randbetween(Call& c) {
  Value lo_v = c.value(0), hi_v = c.value(1);
  auto lo = to_number(lo_v);
  if (!lo) return Operand::error(*lo.error);
  auto hi = to_number(hi_v);
  if (!hi) return Operand::error(*hi.error);
  double a = std::ceil(lo.value), b = std::floor(hi.value);
  if (a > b) return Operand::error(ErrorCode::Num);
  return Value(a + std::floor(c.ev.ctx.random() * (b - a + 1)));
}

// A matrix argument: every element a number, else #VALUE!.
Result<std::vector<std::vector<double>>> matrix_arg(Call& c, std::size_t i) {
  auto a = array_arg(c, i);
  if (!a) return *a.error;
  const Array& m = *a.value;
  if (m.size() > (1 << 20)) return ErrorCode::Value;
  std::vector<std::vector<double>> out(static_cast<std::size_t>(m.rows),
                                       std::vector<double>(static_cast<std::size_t>(m.cols)));
  for (std::int32_t r = 0; r < m.rows; ++r) {
    for (std::int32_t k = 0; k < m.cols; ++k) {
      const Value& v = m.at(r, k);
      if (v.is_error()) return v.error_code();
      if (!v.is_number()) return ErrorCode::Value;
      out[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = v.number();
    }
  }
  return out;
}

Operand matrix_value(const std::vector<std::vector<double>>& m) {
  auto rows = static_cast<std::int32_t>(m.size());
  auto cols = static_cast<std::int32_t>(m.empty() ? 0 : m[0].size());
  auto out = Array::dense(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t k = 0; k < cols; ++k)
      out->data[static_cast<std::size_t>(r * cols + k)] =
          number_value(m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]);
  return ArrayPtr(out);
}

Operand fn_mmult(Call& c) {
  auto a = matrix_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  auto b = matrix_arg(c, 1);
  if (!b) return Operand::error(*b.error);
  const auto &x = a.value, &y = b.value;
  if (x[0].size() != y.size()) return Operand::error(ErrorCode::Value);
  std::vector<std::vector<double>> m(x.size(), std::vector<double>(y[0].size()));
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = 0; j < y[0].size(); ++j)
      for (std::size_t k = 0; k < y.size(); ++k) m[i][j] += x[i][k] * y[k][j];
  return matrix_value(m);
}

// Gauss-Jordan elimination with partial pivoting: the determinant, and the inverse
// when `inverse` is given.
double eliminate(std::vector<std::vector<double>> m, std::vector<std::vector<double>>* inverse) {
  std::size_t n = m.size();
  if (inverse) {
    inverse->assign(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i) (*inverse)[i][i] = 1;
  }
  double det = 1;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (m[pivot][col] == 0) return 0;
    if (pivot != col) {
      std::swap(m[pivot], m[col]);
      if (inverse) std::swap((*inverse)[pivot], (*inverse)[col]);
      det = -det;
    }
    double p = m[col][col];
    det *= p;
    for (std::size_t k = 0; k < n; ++k) {
      m[col][k] /= p;
      if (inverse) (*inverse)[col][k] /= p;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col || m[r][col] == 0) continue;
      double f = m[r][col];
      for (std::size_t k = 0; k < n; ++k) {
        m[r][k] -= f * m[col][k];
        if (inverse) (*inverse)[r][k] -= f * (*inverse)[col][k];
      }
    }
  }
  return det;
}

Operand fn_mdeterm(Call& c) {
  auto a = matrix_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  if (a.value.size() != a.value[0].size()) return Operand::error(ErrorCode::Value);
  return number_value(eliminate(a.value, nullptr));
}

Operand fn_minverse(Call& c) {
  auto a = matrix_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  if (a.value.size() != a.value[0].size()) return Operand::error(ErrorCode::Value);
  std::vector<std::vector<double>> inv;
  if (eliminate(a.value, &inv) == 0) return Operand::error(ErrorCode::Num);
  return matrix_value(inv);
}

Operand fn_transpose(Call& c) {
  auto a = array_arg(c, 0);
  if (!a) return Operand::error(*a.error);
  const Array& m = *a.value;
  if (m.size() > (1 << 22)) return Operand::error(ErrorCode::Num);
  auto out = Array::dense(m.cols, m.rows);
  for (std::int32_t r = 0; r < m.rows; ++r)
    for (std::int32_t k = 0; k < m.cols; ++k) {
      Value v = m.at(r, k);
      out->data[static_cast<std::size_t>(k) * static_cast<std::size_t>(m.rows) +
                static_cast<std::size_t>(r)] = v.is_empty() ? Value(0.0) : v;
    }
  return ArrayPtr(out);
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
  out.push_back({"RANDBETWEEN", 2, 2, fn_randbetween, nullptr, false, true});
  out.push_back({"SIGN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return with_numbers(a, [](const double* x) {
                     return Value(x[0] > 0 ? 1.0 : x[0] < 0 ? -1.0 : 0.0);
                   });
                 }});
  out.push_back({"TRUNC", 1, 2, nullptr,
                 [](std::span<const Value> a) { return round_impl(a, RoundMode::Down); }});
  out.push_back({"QUOTIENT", 2, 2, nullptr, [](std::span<const Value> a) {
                   return with_numbers(a, [](const double* x) {
                     if (x[1] == 0) return Value::error(ErrorCode::Div0);
                     return number_value(std::trunc(x[0] / x[1]));
                   });
                 }});
  out.push_back({"CEILING", 1, 2, nullptr, fn_ceiling});
  out.push_back({"FLOOR", 1, 2, nullptr, fn_floor});
  out.push_back({"CEILING.MATH", 1, 3, nullptr,
                 [](std::span<const Value> a) { return ceiling_floor_math(a, true); }});
  out.push_back({"FLOOR.MATH", 1, 3, nullptr,
                 [](std::span<const Value> a) { return ceiling_floor_math(a, false); }});
  out.push_back({"CEILING.PRECISE", 1, 2, nullptr, [](std::span<const Value> a) {
                   return ceiling_floor_math(a.first(std::min<std::size_t>(a.size(), 2)), true);
                 }});
  out.push_back({"ISO.CEILING", 1, 2, nullptr, [](std::span<const Value> a) {
                   return ceiling_floor_math(a.first(std::min<std::size_t>(a.size(), 2)), true);
                 }});
  out.push_back({"FLOOR.PRECISE", 1, 2, nullptr, [](std::span<const Value> a) {
                   return ceiling_floor_math(a.first(std::min<std::size_t>(a.size(), 2)), false);
                 }});
  out.push_back({"MROUND", 2, 2, nullptr, fn_mround});
  out.push_back(
      {"EVEN", 1, 1, nullptr, [](std::span<const Value> a) { return even_odd(a, true); }});
  out.push_back(
      {"ODD", 1, 1, nullptr, [](std::span<const Value> a) { return even_odd(a, false); }});
  out.push_back({"SQRTPI", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return x >= 0; },
                       [](double x) { return std::sqrt(x * M_PI); });
                 }});
  out.push_back({"EXP", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::exp(x); });
                 }});
  out.push_back({"LN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return x > 0; }, [](double x) { return std::log(x); });
                 }});
  out.push_back({"LOG10", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return x > 0; }, [](double x) { return std::log10(x); });
                 }});
  out.push_back({"LOG", 1, 2, nullptr, [](std::span<const Value> a) {
                   auto x = number_arg(a, 0);
                   if (!x) return Value::error(*x.error);
                   auto b = number_arg(a, 1, 10);
                   if (!b) return Value::error(*b.error);
                   if (x.value <= 0 || b.value <= 0) return Value::error(ErrorCode::Num);
                   if (b.value == 1) return Value::error(ErrorCode::Div0);
                   return number_value(std::log(x.value) / std::log(b.value));
                 }});
  out.push_back({"PI", 0, 0, nullptr, [](std::span<const Value>) { return Value(M_PI); }});
  out.push_back({"SIN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::sin(x); });
                 }});
  out.push_back({"COS", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::cos(x); });
                 }});
  out.push_back({"TAN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::tan(x); });
                 }});
  out.push_back({"ASIN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return std::fabs(x) <= 1; },
                       [](double x) { return std::asin(x); });
                 }});
  out.push_back({"ACOS", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return std::fabs(x) <= 1; },
                       [](double x) { return std::acos(x); });
                 }});
  out.push_back({"ATAN", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::atan(x); });
                 }});
  out.push_back({"ATAN2", 2, 2, nullptr, [](std::span<const Value> a) {
                   return with_numbers(a, [](const double* x) {
                     if (x[0] == 0 && x[1] == 0) return Value::error(ErrorCode::Div0);
                     return number_value(std::atan2(x[1], x[0]));
                   });
                 }});
  out.push_back({"SINH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::sinh(x); });
                 }});
  out.push_back({"COSH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::cosh(x); });
                 }});
  out.push_back({"TANH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::tanh(x); });
                 }});
  out.push_back({"ASINH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return std::asinh(x); });
                 }});
  out.push_back({"ACOSH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return x >= 1; }, [](double x) { return std::acosh(x); });
                 }});
  out.push_back({"ATANH", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(
                       a, [](double x) { return std::fabs(x) < 1; },
                       [](double x) { return std::atanh(x); });
                 }});
  out.push_back({"RADIANS", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return x * M_PI / 180; });
                 }});
  out.push_back({"DEGREES", 1, 1, nullptr, [](std::span<const Value> a) {
                   return unary(a, any, [](double x) { return x * 180 / M_PI; });
                 }});
  out.push_back({"FACT", 1, 1, nullptr, fn_fact});
  out.push_back({"FACTDOUBLE", 1, 1, nullptr, fn_factdouble});
  out.push_back(
      {"COMBIN", 2, 2, nullptr, [](std::span<const Value> a) { return combin_permut(a, true); }});
  out.push_back(
      {"PERMUT", 2, 2, nullptr, [](std::span<const Value> a) { return combin_permut(a, false); }});
  out.push_back({"GCD", 1, -1, [](Call& c) { return gcd_lcm(c, true); }, nullptr, true});
  out.push_back({"LCM", 1, -1, [](Call& c) { return gcd_lcm(c, false); }, nullptr, true});
  out.push_back({"SUMSQ", 1, -1, fn_sumsq, nullptr, true});
  out.push_back({"MMULT", 2, 2, fn_mmult, nullptr, true});
  out.push_back({"MDETERM", 1, 1, fn_mdeterm, nullptr, true});
  out.push_back({"MINVERSE", 1, 1, fn_minverse, nullptr, true});
  out.push_back({"TRANSPOSE", 1, 1, fn_transpose, nullptr, true});
  out.push_back(
      {"SUMX2MY2", 2, 2,
       [](Call& c) { return sum_pairs(c, [](double x, double y) { return x * x - y * y; }); },
       nullptr, true});
  out.push_back(
      {"SUMX2PY2", 2, 2,
       [](Call& c) { return sum_pairs(c, [](double x, double y) { return x * x + y * y; }); },
       nullptr, true});
  out.push_back(
      {"SUMXMY2", 2, 2,
       [](Call& c) { return sum_pairs(c, [](double x, double y) { return (x - y) * (x - y); }); },
       nullptr, true});
}

}  // namespace engine::formula
