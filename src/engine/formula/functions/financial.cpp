// Time value of money: annuities (PMT, IPMT, PPMT, FV, PV, NPER, RATE) and cash-flow
// series (NPV, IRR). Money paid out is negative, money received positive; a payment
// type of 0 pays at the end of each period, anything else at its start.

#include <cmath>

#include "engine/formula/functions/registry.hpp"

namespace engine::formula {

namespace {

double fv_of(double r, double n, double pmt, double pv, double type) {
  if (r == 0) return -(pv + pmt * n);
  double g = std::pow(1 + r, n);
  return -(pv * g + pmt * (1 + r * type) * (g - 1) / r);
}

double pmt_of(double r, double n, double pv, double fv, double type) {
  if (r == 0) return -(pv + fv) / n;
  double g = std::pow(1 + r, n);
  return -(r * (fv + pv * g)) / ((1 + r * type) * (g - 1));
}

double type_of(double t) {
  return t != 0 ? 1 : 0;
}

// The interest part of payment `per`.
double ipmt_of(double r, double per, double n, double pv, double fv, double type) {
  double pmt = pmt_of(r, n, pv, fv, type);
  double interest;
  if (per == 1) {
    interest = type > 0 ? 0 : -pv;
  } else if (type > 0) {
    interest = fv_of(r, per - 2, pmt, pv, 1) - pmt;
  } else {
    interest = fv_of(r, per - 1, pmt, pv, 0);
  }
  return interest * r;
}

Value fn_pmt(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    if (x[1] == 0) return Value::error(ErrorCode::Num);
    return number_value(pmt_of(x[0], x[1], x[2], x[3], type_of(x[4])));
  });
}

Value ipmt_ppmt(std::span<const Value> a, bool principal) {
  return with_numbers(a, [principal](const double* x) {
    double r = x[0], per = x[1], n = x[2], type = type_of(x[5]);
    if (per < 1 || per > n || n == 0) return Value::error(ErrorCode::Num);
    double i = ipmt_of(r, per, n, x[3], x[4], type);
    return number_value(principal ? pmt_of(r, n, x[3], x[4], type) - i : i);
  });
}

Value fn_fv(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    return number_value(fv_of(x[0], x[1], x[2], x[3], type_of(x[4])));
  });
}

Value fn_pv(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double r = x[0], n = x[1], pmt = x[2], fv = x[3], type = type_of(x[4]);
    if (r == 0) return number_value(-(fv + pmt * n));
    double g = std::pow(1 + r, n);
    return number_value(-(fv + pmt * (1 + r * type) * (g - 1) / r) / g);
  });
}

Value fn_nper(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double r = x[0], pmt = x[1], pv = x[2], fv = x[3], type = type_of(x[4]);
    if (r == 0) {
      if (pmt == 0) return Value::error(ErrorCode::Num);
      return number_value(-(pv + fv) / pmt);
    }
    double num = pmt * (1 + r * type) - fv * r, den = pmt * (1 + r * type) + pv * r;
    if (den == 0 || num / den <= 0 || r <= -1) return Value::error(ErrorCode::Num);
    return number_value(std::log(num / den) / std::log(1 + r));
  });
}

// Newton's method on f from `guess`; nullopt when it does not settle.
template <class F, class D>
std::optional<double> solve(F f, D df, double guess) {
  double x = guess;
  for (int i = 0; i < 100; ++i) {
    double y = f(x), d = df(x);
    if (!std::isfinite(y) || !std::isfinite(d) || d == 0) return std::nullopt;
    double next = x - y / d;
    if (std::fabs(next - x) < 1e-10 * std::max(1.0, std::fabs(next))) return next;
    x = next;
  }
  return std::nullopt;
}

Value fn_rate(std::span<const Value> a) {
  auto guess = number_arg(a, 5, 0.1);
  if (!guess) return Value::error(*guess.error);
  double g0 = guess.value;
  return with_numbers(a.first(std::min<std::size_t>(a.size(), 5)), [g0](const double* x) {
    double n = x[0], pmt = x[1], pv = x[2], fv = x[3], type = type_of(x[4]);
    if (n <= 0) return Value::error(ErrorCode::Num);
    auto f = [&](double r) {
      if (r == 0) return pv + pmt * n + fv;
      double g = std::pow(1 + r, n);
      return pv * g + pmt * (1 + r * type) * (g - 1) / r + fv;
    };
    // A zero rate is where the formula below divides by zero: tested on its own.
    double flat = pv + pmt * n + fv;
    if (std::fabs(flat) <= 1e-12 * (std::fabs(pv) + std::fabs(pmt * n) + std::fabs(fv)))
      return Value(0.0);
    auto df = [&](double r) {
      double h = 1e-7 * std::max(1e-3, std::fabs(r));
      return (f(r + h) - f(r - h)) / (2 * h);
    };
    auto r = solve(f, df, g0);
    if (!r || *r <= -1) return Value::error(ErrorCode::Num);
    return number_value(*r);
  });
}

Operand fn_npv(Call& c) {
  auto r = to_number(c.value(0));
  if (!r) return Operand::error(*r.error);
  if (r.value == -1) return Operand::error(ErrorCode::Div0);
  auto flows = collect_numbers(c, 1);
  if (!flows) return Operand::error(*flows.error);
  double npv = 0, factor = 1;
  for (double v : flows.value) {
    factor *= 1 + r.value;
    npv += v / factor;
  }
  return number_value(npv);
}

Operand fn_irr(Call& c) {
  std::vector<std::int32_t> first{c.args[0]};
  Call values(c.ev, first, true);
  auto flows = collect_numbers(values);
  if (!flows) return Operand::error(*flows.error);
  double guess = 0.1;
  if (c.size() > 1 && !c.missing(1)) {
    auto g = to_number(c.value(1));
    if (!g) return Operand::error(*g.error);
    guess = g.value;
  }
  const auto& v = flows.value;
  bool pos = false, neg = false;
  for (double x : v) pos = pos || x > 0, neg = neg || x < 0;
  if (!pos || !neg) return Operand::error(ErrorCode::Num);
  auto f = [&](double r) {
    double s = 0, factor = 1;
    for (double x : v) {
      s += x / factor;
      factor *= 1 + r;
    }
    return s;
  };
  auto df = [&](double r) {
    double s = 0, factor = 1 + r;
    for (std::size_t i = 1; i < v.size(); ++i) {
      factor *= 1 + r;
      s -= static_cast<double>(i) * v[i] / factor;
    }
    return s;
  };
  auto r = solve(f, df, guess);
  if (!r || *r <= -1) return Operand::error(ErrorCode::Num);
  return number_value(*r);
}

Value fn_sln(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    if (x[2] == 0) return Value::error(ErrorCode::Div0);
    return number_value((x[0] - x[1]) / x[2]);
  });
}

Value fn_syd(std::span<const Value> a) {
  return with_numbers(a, [](const double* x) {
    double cost = x[0], salvage = x[1], life = x[2], per = x[3];
    if (life <= 0 || per <= 0 || per > life) return Value::error(ErrorCode::Num);
    return number_value((cost - salvage) * (life - per + 1) * 2 / (life * (life + 1)));
  });
}

// EFFECT(nominal, periods) and NOMINAL(effect, periods): periods truncated, at least 1.
Value effect_nominal(std::span<const Value> a, bool effect) {
  return with_numbers(a, [effect](const double* x) {
    double n = std::trunc(x[1]);
    if (x[0] <= 0 || n < 1) return Value::error(ErrorCode::Num);
    if (effect) return number_value(std::pow(1 + x[0] / n, n) - 1);
    return number_value(n * (std::pow(1 + x[0], 1 / n) - 1));
  });
}

}  // namespace

void add_financial_functions(std::vector<FunctionDef>& out) {
  out.push_back({"PMT", 3, 5, nullptr, fn_pmt});
  out.push_back(
      {"IPMT", 4, 6, nullptr, [](std::span<const Value> a) { return ipmt_ppmt(a, false); }});
  out.push_back(
      {"PPMT", 4, 6, nullptr, [](std::span<const Value> a) { return ipmt_ppmt(a, true); }});
  out.push_back({"FV", 3, 5, nullptr, fn_fv});
  out.push_back({"PV", 3, 5, nullptr, fn_pv});
  out.push_back({"NPER", 3, 5, nullptr, fn_nper});
  out.push_back({"RATE", 3, 6, nullptr, fn_rate});
  out.push_back({"NPV", 2, -1, fn_npv, nullptr, true});
  out.push_back({"IRR", 1, 2, fn_irr});
  out.push_back({"SLN", 3, 3, nullptr, fn_sln});
  out.push_back({"SYD", 4, 4, nullptr, fn_syd});
  out.push_back(
      {"EFFECT", 2, 2, nullptr, [](std::span<const Value> a) { return effect_nominal(a, true); }});
  out.push_back({"NOMINAL", 2, 2, nullptr,
                 [](std::span<const Value> a) { return effect_nominal(a, false); }});
}

}  // namespace engine::formula
