#include <algorithm>
#include <cmath>

#include "engine/formula/cache.hpp"
#include "engine/formula/functions/registry.hpp"
#include "engine/formula/functions/rounding.hpp"

namespace engine::formula {

namespace {

// AVERAGE and AVERAGEA, MAX and MIN with their A forms: over numbers collected either way.
Operand mean_of(const Result<std::vector<double>>& nums) {
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Operand::error(ErrorCode::Div0);
  double s = 0;
  for (double x : nums.value) s += x;
  return number_value(s / static_cast<double>(nums.value.size()));
}

Operand extreme_of(const Result<std::vector<double>>& nums, bool max) {
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Value(0.0);
  return Value(max ? *std::max_element(nums.value.begin(), nums.value.end())
                   : *std::min_element(nums.value.begin(), nums.value.end()));
}

Operand fn_count(Call& c) {
  double n = 0;
  const ArgVisitor count_numbers = [&](const Value& v, bool from_range, std::int64_t count) {
    if (v.is_number() || (!from_range && to_number(v) && !v.is_error())) {
      n += static_cast<double>(count);
    }
    return true;
  };
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (auto shared = shared_numbers(c, i))
      n += static_cast<double>(shared->numbers.size());
    else
      visit_arg(c, i, count_numbers);
  }
  return Value(n);
}

// Every value given or in the references and arrays, errors too; blanks not.
Operand fn_counta(Call& c) {
  double n = 0;
  visit_args(c, [&](const Value& v, bool from_range, std::int64_t count) {
    if (!from_range || !v.is_empty()) n += static_cast<double>(count);
    return true;
  });
  return Value(n);
}

Operand fn_countblank(Call& c) {
  Operand o = c.operand(0);
  if (o.is_value()) {
    if (o.value().is_error()) return o;
    return Operand::error(ErrorCode::Value);
  }
  double n = 0;
  c.ev.array(o)->for_each([&](const Value& v, std::int64_t count) {
    if (v.is_empty() || (v.is_text() && v.text().empty())) n += static_cast<double>(count);
  });
  return Value(n);
}

Operand fn_median(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  auto& v = nums.value;
  if (v.empty()) return Operand::error(ErrorCode::Num);
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return Value(v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2);
}

Operand kth(Call& c, bool largest) {
  Value kv = c.value(1);
  auto k = to_number(kv);
  if (!k) return Operand::error(*k.error);
  std::vector<std::int32_t> first{c.args[0]};
  Call only(c.ev, first, c.array_mode);
  auto nums = collect_numbers(only);
  if (!nums) return Operand::error(*nums.error);
  auto& v = nums.value;
  double kk = std::ceil(k.value);
  if (kk < 1 || kk > static_cast<double>(v.size())) return Operand::error(ErrorCode::Num);
  auto idx = static_cast<std::size_t>(kk) - 1;
  if (largest) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(idx), v.end(),
                     std::greater<>());
  } else {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(idx), v.end());
  }
  return Value(v[idx]);
}

// The sum of squared deviations from the mean.
double devsq(const std::vector<double>& v) {
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return ss;
}

Result<double> variance_of(const std::vector<double>& v, bool sample) {
  std::size_t n = v.size();
  if (n < (sample ? 2u : 1u)) return ErrorCode::Div0;
  return devsq(v) / static_cast<double>(sample ? n - 1 : n);
}

// The numbers of the arguments as the A functions read them: text inside ranges
// counts as 0 and booleans as 1 or 0.
Result<std::vector<double>> collect_numbers_a(Call& call) {
  std::vector<double> out;
  std::optional<ErrorCode> error;
  visit_args(call, [&](const Value& v, bool from_range, std::int64_t count) {
    if (v.is_error()) {
      error = v.error_code();
      return false;
    }
    double x = 0;
    if (v.is_number()) {
      x = v.number();
    } else if (v.is_bool()) {
      x = v.boolean_value() ? 1 : 0;
    } else if (!from_range) {
      auto n = to_number(v);
      if (!n) {
        error = *n.error;
        return false;
      }
      x = n.value;
    } else if (v.is_empty()) {
      return true;
    }
    out.insert(out.end(), static_cast<std::size_t>(count), x);
    return true;
  });
  if (error) return *error;
  return out;
}

enum class Spread { VarS, VarP, StdevS, StdevP };

Operand spread(Result<std::vector<double>> nums, Spread kind) {
  if (!nums) return Operand::error(*nums.error);
  bool sample = kind == Spread::VarS || kind == Spread::StdevS;
  auto var = variance_of(nums.value, sample);
  if (!var) return Operand::error(*var.error);
  bool root = kind == Spread::StdevS || kind == Spread::StdevP;
  return number_value(root ? std::sqrt(var.value) : var.value);
}

Operand stdev(Call& c, bool sample) {
  return spread(collect_numbers(c), sample ? Spread::StdevS : Spread::StdevP);
}

// PERCENTILE and QUARTILE: `k` of the sorted numbers, interpolated between
// neighbours; exclusive forms leave out the ends.
Result<double> percentile(std::vector<double> v, double k, bool exclusive) {
  if (v.empty()) return ErrorCode::Num;
  std::sort(v.begin(), v.end());
  double n = static_cast<double>(v.size());
  double h;
  if (exclusive) {
    if (k <= 0 || k >= 1) return ErrorCode::Num;
    h = (n + 1) * k - 1;
    if (h < 0 || h > n - 1) return ErrorCode::Num;
  } else {
    if (k < 0 || k > 1) return ErrorCode::Num;
    h = (n - 1) * k;
  }
  auto lo = static_cast<std::size_t>(std::floor(h));
  double frac = h - std::floor(h);
  if (lo + 1 >= v.size()) return v[lo];
  return v[lo] + frac * (v[lo + 1] - v[lo]);
}

Operand fn_percentile(Call& c, bool exclusive, bool quartile) {
  auto k = to_number(c.value(1));
  if (!k) return Operand::error(*k.error);
  std::vector<std::int32_t> first{c.args[0]};
  Call only(c.ev, first, true);
  auto nums = collect_numbers(only);
  if (!nums) return Operand::error(*nums.error);
  double kk = k.value;
  if (quartile) {
    kk = std::trunc(kk);
    if (kk < (exclusive ? 1 : 0) || kk > (exclusive ? 3 : 4)) return Operand::error(ErrorCode::Num);
    kk /= 4;
  }
  auto p = percentile(std::move(nums.value), kk, exclusive);
  if (!p) return Operand::error(*p.error);
  return number_value(p.value);
}

// PERCENTRANK(array, x, [significance=3]): the share of values below x, interpolated
// between neighbours, cut (not rounded) to the significant digits.
Operand fn_percentrank(Call& c) {
  std::vector<std::int32_t> first{c.args[0]};
  Call only(c.ev, first, true);
  auto nums = collect_numbers(only);
  if (!nums) return Operand::error(*nums.error);
  auto x = to_number(c.value(1));
  if (!x) return Operand::error(*x.error);
  double digits = 3;
  if (c.size() > 2 && !c.missing(2)) {
    auto d = to_number(c.value(2));
    if (!d) return Operand::error(*d.error);
    digits = std::trunc(d.value);
  }
  if (digits < 1) return Operand::error(ErrorCode::Num);
  auto& v = nums.value;
  if (v.empty()) return Operand::error(ErrorCode::Num);
  std::sort(v.begin(), v.end());
  if (x.value < v.front() || x.value > v.back()) return Operand::error(ErrorCode::NA);
  double n = static_cast<double>(v.size());
  double rank;
  if (v.size() == 1) {
    rank = 1;
  } else {
    auto lo = std::lower_bound(v.begin(), v.end(), x.value);
    auto below = static_cast<double>(lo - v.begin());
    if (*lo == x.value) {
      rank = below / (n - 1);
    } else {
      double a = *(lo - 1), b = *lo;
      rank = (below - 1 + (x.value - a) / (b - a)) / (n - 1);
    }
  }
  double scale = std::pow(10.0, digits);
  return number_value(std::floor(rank * scale + 1e-9) / scale);
}

// The most frequent value; among equally frequent ones, the first in the data.
Operand mode_of(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  std::size_t best = 1;
  std::optional<double> mode;
  for (double x : v) {
    auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), x);
    auto count = static_cast<std::size_t>(hi - lo);
    if (count > best) {
      best = count;
      mode = x;
    }
  }
  if (!mode) return Operand::error(ErrorCode::NA);
  return Value(*mode);
}

Operand fn_mode(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  return mode_of(nums.value);
}

Operand fn_avedev(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  const auto& v = nums.value;
  if (v.empty()) return Operand::error(ErrorCode::Num);
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double s = 0;
  for (double x : v) s += std::fabs(x - mean);
  return number_value(s / static_cast<double>(v.size()));
}

Operand fn_devsq(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Operand::error(ErrorCode::Num);
  return number_value(devsq(nums.value));
}

// FREQUENCY(data, bins): how many values fall at or below each bin and above the
// next lower one, in the bins' order, then how many lie above every bin.
Operand fn_frequency(Call& c) {
  std::vector<std::int32_t> first{c.args[0]}, second{c.args[1]};
  Call data_call(c.ev, first, true), bins_call(c.ev, second, true);
  auto data = collect_numbers(data_call);
  if (!data) return Operand::error(*data.error);
  auto bins = collect_numbers(bins_call);
  if (!bins) return Operand::error(*bins.error);
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < bins.value.size(); ++i) order.emplace_back(bins.value[i], i);
  std::sort(order.begin(), order.end());
  auto out = Array::dense(static_cast<std::int32_t>(bins.value.size() + 1), 1);
  std::vector<double> counts(bins.value.size() + 1, 0);
  for (double x : data.value) {
    auto it = std::lower_bound(order.begin(), order.end(), x,
                               [](const auto& b, double v) { return b.first < v; });
    counts[it == order.end() ? bins.value.size() : it->second] += 1;
  }
  for (std::size_t i = 0; i < counts.size(); ++i) out->data[i] = Value(counts[i]);
  return ArrayPtr(out);
}

// The (x, y) pairs of two equally sized arguments where both are numbers.
Result<std::pair<std::vector<double>, std::vector<double>>> pairs_of(Call& c, std::size_t xi,
                                                                     std::size_t yi) {
  auto x = array_arg(c, xi);
  if (!x) return *x.error;
  auto y = array_arg(c, yi);
  if (!y) return *y.error;
  const Array &a = *x.value, &b = *y.value;
  if (a.size() != b.size()) return ErrorCode::NA;
  std::pair<std::vector<double>, std::vector<double>> out;
  for (std::int64_t k = 0; k < a.size(); ++k) {
    const Value& u =
        a.at(static_cast<std::int32_t>(k / a.cols), static_cast<std::int32_t>(k % a.cols));
    const Value& v =
        b.at(static_cast<std::int32_t>(k / b.cols), static_cast<std::int32_t>(k % b.cols));
    if (u.is_error()) return u.error_code();
    if (v.is_error()) return v.error_code();
    if (u.is_number() && v.is_number()) {
      out.first.push_back(u.number());
      out.second.push_back(v.number());
    }
  }
  return out;
}

struct Fit {
  double sxx = 0, syy = 0, sxy = 0, mx = 0, my = 0;
  std::size_t n = 0;
};

Fit fit(const std::vector<double>& x, const std::vector<double>& y) {
  Fit f;
  f.n = x.size();
  for (std::size_t i = 0; i < f.n; ++i) f.mx += x[i], f.my += y[i];
  f.mx /= static_cast<double>(f.n);
  f.my /= static_cast<double>(f.n);
  for (std::size_t i = 0; i < f.n; ++i) {
    f.sxx += (x[i] - f.mx) * (x[i] - f.mx);
    f.syy += (y[i] - f.my) * (y[i] - f.my);
    f.sxy += (x[i] - f.mx) * (y[i] - f.my);
  }
  return f;
}

enum class Line { Correl, Slope, Intercept, Forecast };

// CORREL/PEARSON(x, y); SLOPE and INTERCEPT(known_y, known_x); FORECAST(x, known_y, known_x).
Operand regression(Call& c, Line kind) {
  std::size_t yi = kind == Line::Correl ? 1 : kind == Line::Forecast ? 1 : 0;
  std::size_t xi = kind == Line::Correl ? 0 : kind == Line::Forecast ? 2 : 1;
  double at = 0;
  if (kind == Line::Forecast) {
    auto x = to_number(c.value(0));
    if (!x) return Operand::error(*x.error);
    at = x.value;
  }
  auto p = pairs_of(c, xi, yi);
  if (!p) return Operand::error(*p.error);
  if (p.value.first.empty()) return Operand::error(ErrorCode::Div0);
  Fit f = fit(p.value.first, p.value.second);
  if (f.sxx == 0) return Operand::error(ErrorCode::Div0);
  switch (kind) {
    case Line::Correl:
      if (f.syy == 0) return Operand::error(ErrorCode::Div0);
      return number_value(f.sxy / std::sqrt(f.sxx * f.syy));
    case Line::Slope:
      return number_value(f.sxy / f.sxx);
    case Line::Intercept:
      return number_value(f.my - f.sxy / f.sxx * f.mx);
    case Line::Forecast:
      return number_value(f.my + f.sxy / f.sxx * (at - f.mx));
  }
  return Operand::error(ErrorCode::Value);
}

// COVARIANCE.P/COVAR and COVARIANCE.S over the pairs where both are numbers.
Operand covariance(Call& c, bool sample) {
  auto p = pairs_of(c, 0, 1);
  if (!p) return Operand::error(*p.error);
  std::size_t n = p.value.first.size();
  if (n < (sample ? 2u : 1u)) return Operand::error(ErrorCode::Div0);
  Fit f = fit(p.value.first, p.value.second);
  return number_value(f.sxy / static_cast<double>(sample ? n - 1 : n));
}

Operand fn_rsq(Call& c) {
  auto p = pairs_of(c, 1, 0);
  if (!p) return Operand::error(*p.error);
  if (p.value.first.empty()) return Operand::error(ErrorCode::Div0);
  Fit f = fit(p.value.first, p.value.second);
  if (f.sxx == 0 || f.syy == 0) return Operand::error(ErrorCode::Div0);
  return number_value(f.sxy * f.sxy / (f.sxx * f.syy));
}

// GEOMEAN and HARMEAN: of positive numbers only.
Operand positive_mean(Call& c, bool geometric) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  const auto& v = nums.value;
  if (v.empty()) return Operand::error(ErrorCode::Num);
  double acc = 0;
  for (double x : v) {
    if (x <= 0) return Operand::error(ErrorCode::Num);
    acc += geometric ? std::log(x) : 1 / x;
  }
  auto n = static_cast<double>(v.size());
  return number_value(geometric ? std::exp(acc / n) : n / acc);
}

// TRIMMEAN(array, percent): the mean without the given share of values, half at each
// end, the count left out rounded down to an even number.
Operand fn_trimmean(Call& c) {
  std::vector<std::int32_t> first{c.args[0]};
  Call only(c.ev, first, true);
  auto nums = collect_numbers(only);
  if (!nums) return Operand::error(*nums.error);
  auto p = to_number(c.value(1));
  if (!p) return Operand::error(*p.error);
  auto& v = nums.value;
  if (v.empty() || p.value < 0 || p.value >= 1) return Operand::error(ErrorCode::Num);
  auto cut = static_cast<std::size_t>(std::floor(static_cast<double>(v.size()) * p.value / 2));
  std::sort(v.begin(), v.end());
  double s = 0;
  for (std::size_t i = cut; i < v.size() - cut; ++i) s += v[i];
  return number_value(s / static_cast<double>(v.size() - 2 * cut));
}

double normal_cdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double normal_pdf(double z) {
  return std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI);
}

// The standard normal quantile: a rational first guess refined by Newton steps.
double normal_inverse(double p) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double cc[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                              -2.400758277161838e+00, -2.549732539343734e+00,
                              4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  double z;
  if (p < 0.02425) {
    double q = std::sqrt(-2 * std::log(p));
    z = (((((cc[0] * q + cc[1]) * q + cc[2]) * q + cc[3]) * q + cc[4]) * q + cc[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p > 1 - 0.02425) {
    double q = std::sqrt(-2 * std::log(1 - p));
    z = -(((((cc[0] * q + cc[1]) * q + cc[2]) * q + cc[3]) * q + cc[4]) * q + cc[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    double q = p - 0.5, r = q * q;
    z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  for (int i = 0; i < 3; ++i) {
    double pdf = normal_pdf(z);
    if (pdf == 0) break;
    z -= (normal_cdf(z) - p) / pdf;
  }
  return z;
}

Value fn_norm_dist(std::span<const Value> a, bool standard) {
  std::size_t cum_at = standard ? 1 : 3;
  bool cumulative = true;
  if (a.size() > cum_at) {
    auto b = to_bool(a[cum_at]);
    if (!b) return Value::error(*b.error);
    cumulative = b.value;
  }
  return with_numbers(a.first(std::min(a.size(), cum_at)), [&](const double* x) {
    double mean = standard ? 0 : x[1], sd = standard ? 1 : x[2];
    if (sd <= 0) return Value::error(ErrorCode::Num);
    double z = (x[0] - mean) / sd;
    return number_value(cumulative ? normal_cdf(z) : normal_pdf(z) / sd);
  });
}

Value fn_norm_inv(std::span<const Value> a, bool standard) {
  return with_numbers(a, [standard](const double* x) {
    double mean = standard ? 0 : x[1], sd = standard ? 1 : x[2];
    if (x[0] <= 0 || x[0] >= 1 || sd <= 0) return Value::error(ErrorCode::Num);
    return number_value(mean + sd * normal_inverse(x[0]));
  });
}

// Whether a formula calls SUBTOTAL or AGGREGATE: such cells inside the ranges of a
// subtotal are passed over, so subtotals of parts are not counted twice.
bool is_subtotal(const Formula& f) {
  for (const Node& n : f.nodes) {
    if (n.kind == NodeKind::Call && (n.text == "SUBTOTAL" || n.text == "AGGREGATE")) return true;
  }
  return false;
}

// The values of the reference arguments from `first` on, without nested subtotals
// and, with `skip_errors`, without error values.
struct Gathered {
  std::vector<double> numbers;
  double non_blank = 0;
  std::optional<ErrorCode> error;
};

Gathered gather(Call& c, std::size_t first, std::size_t last, bool skip_errors) {
  Gathered g;
  for (std::size_t i = first; i < last; ++i) {
    Operand o = c.operand(i);
    auto take = [&](const Value& v) {
      if (v.is_empty()) return;
      if (v.is_error()) {
        if (!skip_errors && !g.error) g.error = v.error_code();
        return;
      }
      g.non_blank += 1;
      if (v.is_number()) g.numbers.push_back(v.number());
    };
    if (o.is_ref()) {
      const RangeRef r = o.ref();
      auto clipped = c.ev.clip(r.sheet, r.rect);
      if (!clipped) continue;
      c.ev.ctx.for_each_value(
          r.sheet, *clipped, [&](std::int32_t row, std::int32_t col, const Value& v) {
            if (auto f = c.ev.ctx.formula_at(r.sheet, row, col); f && is_subtotal(*f)) return;
            take(v);
          });
    } else if (o.is_array()) {
      o.array()->for_each([&](const Value& v, std::int64_t count) {
        for (std::int64_t k = 0; k < count && !v.is_empty(); ++k) take(v);
      });
    } else {
      take(o.value());
    }
  }
  return g;
}

// The statistic `fn` (SUBTOTAL's numbering, 1..11, and AGGREGATE's to 19) of `v`.
Operand statistic(int fn, std::vector<double>& v, double non_blank, double k) {
  double sum = 0;
  for (double x : v) sum = add_cancelling(sum, x);
  switch (fn) {
    case 1:
      if (v.empty()) return Operand::error(ErrorCode::Div0);
      return number_value(sum / static_cast<double>(v.size()));
    case 2:
      return Value(static_cast<double>(v.size()));
    case 3:
      return Value(non_blank);
    case 4:
      return Value(v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
    case 5:
      return Value(v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()));
    case 6: {
      if (v.empty()) return Value(0.0);
      double p = 1;
      for (double x : v) p *= x;
      return number_value(p);
    }
    case 7:
    case 8:
    case 10:
    case 11: {
      bool sample = fn == 7 || fn == 10;
      auto var = variance_of(v, sample);
      if (!var) return Operand::error(*var.error);
      return number_value(fn <= 8 ? std::sqrt(var.value) : var.value);
    }
    case 9:
      return number_value(sum);
    case 12: {
      if (v.empty()) return Operand::error(ErrorCode::Num);
      auto m = percentile(v, 0.5, false);
      return number_value(m.value);
    }
    case 13:
      return mode_of(v);
    case 14:
    case 15: {
      double kk = std::ceil(k);
      if (kk < 1 || kk > static_cast<double>(v.size())) return Operand::error(ErrorCode::Num);
      std::sort(v.begin(), v.end());
      auto i = static_cast<std::size_t>(kk) - 1;
      return Value(fn == 14 ? v[v.size() - 1 - i] : v[i]);
    }
    case 16:
    case 17:
    case 18:
    case 19: {
      double kk = fn == 17 || fn == 19 ? std::trunc(k) / 4 : k;
      auto p = percentile(v, kk, fn >= 18);
      if (!p) return Operand::error(*p.error);
      return number_value(p.value);
    }
    default:
      return Operand::error(ErrorCode::Value);
  }
}

Operand fn_subtotal(Call& c) {
  auto f = to_number(c.value(0));
  if (!f) return Operand::error(*f.error);
  int fn = static_cast<int>(std::trunc(f.value));
  if (fn > 100) fn -= 100;  // the engine hides no rows: both numberings agree
  if (fn < 1 || fn > 11) return Operand::error(ErrorCode::Value);
  Gathered g = gather(c, 1, c.size(), false);
  if (g.error) return Operand::error(*g.error);
  return statistic(fn, g.numbers, g.non_blank, 0);
}

// AGGREGATE(function, options, ref1, ...) or AGGREGATE(function, options, array, k):
// options 2, 3, 6 and 7 leave error values out; nested subtotals are always left out.
Operand fn_aggregate(Call& c) {
  auto f = to_number(c.value(0));
  if (!f) return Operand::error(*f.error);
  auto opt = to_number(c.value(1));
  if (!opt) return Operand::error(*opt.error);
  int fn = static_cast<int>(std::trunc(f.value)), options = static_cast<int>(std::trunc(opt.value));
  if (fn < 1 || fn > 19 || options < 0 || options > 7) return Operand::error(ErrorCode::Value);
  bool skip_errors = options == 2 || options == 3 || options == 6 || options == 7;
  double k = 0;
  std::size_t last = c.size();
  if (fn >= 14) {
    if (c.size() < 4) return Operand::error(ErrorCode::Value);
    auto kv = to_number(c.value(3));
    if (!kv) return Operand::error(*kv.error);
    k = kv.value;
    last = 3;
  }
  Gathered g = gather(c, 2, last, skip_errors);
  if (g.error) return Operand::error(*g.error);
  return statistic(fn, g.numbers, g.non_blank, k);
}

// Equal values share the best rank and the next rank is skipped (1, 1, 3). The
// range's numbers are sorted once per cache lifetime, so each call is a pair of
// binary searches.
Operand fn_rank(Call& c, bool average) {
  auto x = to_number(c.value(0));
  if (!x) return Operand::error(*x.error);
  Operand range = c.operand(1);
  if (range.is_value()) {
    return Operand::error(range.value().is_error() ? range.value().error_code() : ErrorCode::Value);
  }
  bool ascending = false;
  if (c.size() > 2 && !c.missing(2)) {
    auto order = to_number(c.value(2));
    if (!order) return Operand::error(*order.error);
    ascending = order.value != 0;
  }
  auto build = [&]() -> std::shared_ptr<const std::vector<double>> {
    auto sorted = std::make_shared<std::vector<double>>();
    c.ev.array(range)->for_each([&](const Value& v, std::int64_t count) {
      if (v.is_number()) sorted->insert(sorted->end(), static_cast<std::size_t>(count), v.number());
    });
    std::sort(sorted->begin(), sorted->end());
    return sorted;
  };
  std::shared_ptr<const std::vector<double>> sorted;
  if (range.is_ref()) {
    sorted = cached<std::vector<double>>(c.ev.ctx.cache(), CacheKind::SortedNumbers,
                                         range.ref().sheet, range.ref().rect, build);
  } else {
    sorted = build();
  }
  auto [lo, hi] = std::equal_range(sorted->begin(), sorted->end(), x.value);
  if (lo == hi) return Operand::error(ErrorCode::NA);
  double first = ascending ? static_cast<double>(lo - sorted->begin()) + 1
                           : static_cast<double>(sorted->end() - hi) + 1;
  // RANK.AVG: ties share the mean of the ranks they take together.
  if (average) first += static_cast<double>(hi - lo - 1) / 2;
  return Value(first);
}

}  // namespace

void add_statistics_functions(std::vector<FunctionDef>& out) {
  out.push_back(
      {"AVERAGE", 1, -1, [](Call& c) { return mean_of(collect_numbers(c)); }, nullptr, true});
  out.push_back(
      {"MAX", 1, -1, [](Call& c) { return extreme_of(collect_numbers(c), true); }, nullptr, true});
  out.push_back(
      {"MIN", 1, -1, [](Call& c) { return extreme_of(collect_numbers(c), false); }, nullptr, true});
  out.push_back({"COUNT", 1, -1, fn_count, nullptr, true});
  out.push_back({"COUNTA", 1, -1, fn_counta, nullptr, true});
  out.push_back({"COUNTBLANK", 1, 1, fn_countblank});
  out.push_back({"MEDIAN", 1, -1, fn_median, nullptr, true});
  out.push_back({"LARGE", 2, 2, [](Call& c) { return kth(c, true); }, nullptr, true});
  out.push_back({"SMALL", 2, 2, [](Call& c) { return kth(c, false); }, nullptr, true});
  out.push_back({"STDEV", 1, -1, [](Call& c) { return stdev(c, true); }, nullptr, true});
  out.push_back({"STDEVP", 1, -1, [](Call& c) { return stdev(c, false); }, nullptr, true});
  out.push_back({"RANK", 2, 3, [](Call& c) { return fn_rank(c, false); }});
  out.push_back({"RANK.EQ", 2, 3, [](Call& c) { return fn_rank(c, false); }});
  out.push_back({"RANK.AVG", 2, 3, [](Call& c) { return fn_rank(c, true); }});
  out.push_back({"STDEV.S", 1, -1, [](Call& c) { return stdev(c, true); }, nullptr, true});
  out.push_back({"STDEV.P", 1, -1, [](Call& c) { return stdev(c, false); }, nullptr, true});
  out.push_back({"VAR", 1, -1, [](Call& c) { return spread(collect_numbers(c), Spread::VarS); },
                 nullptr, true});
  out.push_back({"VAR.S", 1, -1, [](Call& c) { return spread(collect_numbers(c), Spread::VarS); },
                 nullptr, true});
  out.push_back({"VARP", 1, -1, [](Call& c) { return spread(collect_numbers(c), Spread::VarP); },
                 nullptr, true});
  out.push_back({"VAR.P", 1, -1, [](Call& c) { return spread(collect_numbers(c), Spread::VarP); },
                 nullptr, true});
  out.push_back({"STDEVA", 1, -1,
                 [](Call& c) { return spread(collect_numbers_a(c), Spread::StdevS); }, nullptr,
                 true});
  out.push_back({"STDEVPA", 1, -1,
                 [](Call& c) { return spread(collect_numbers_a(c), Spread::StdevP); }, nullptr,
                 true});
  out.push_back({"VARA", 1, -1, [](Call& c) { return spread(collect_numbers_a(c), Spread::VarS); },
                 nullptr, true});
  out.push_back({"VARPA", 1, -1, [](Call& c) { return spread(collect_numbers_a(c), Spread::VarP); },
                 nullptr, true});
  out.push_back({"AVEDEV", 1, -1, fn_avedev, nullptr, true});
  out.push_back({"DEVSQ", 1, -1, fn_devsq, nullptr, true});
  out.push_back(
      {"AVERAGEA", 1, -1, [](Call& c) { return mean_of(collect_numbers_a(c)); }, nullptr, true});
  out.push_back({"MAXA", 1, -1, [](Call& c) { return extreme_of(collect_numbers_a(c), true); },
                 nullptr, true});
  out.push_back({"MINA", 1, -1, [](Call& c) { return extreme_of(collect_numbers_a(c), false); },
                 nullptr, true});
  out.push_back({"MODE", 1, -1, fn_mode, nullptr, true});
  out.push_back({"MODE.SNGL", 1, -1, fn_mode, nullptr, true});
  out.push_back({"PERCENTILE", 2, 2, [](Call& c) { return fn_percentile(c, false, false); }});
  out.push_back({"PERCENTILE.INC", 2, 2, [](Call& c) { return fn_percentile(c, false, false); }});
  out.push_back({"PERCENTILE.EXC", 2, 2, [](Call& c) { return fn_percentile(c, true, false); }});
  out.push_back({"QUARTILE", 2, 2, [](Call& c) { return fn_percentile(c, false, true); }});
  out.push_back({"QUARTILE.INC", 2, 2, [](Call& c) { return fn_percentile(c, false, true); }});
  out.push_back({"QUARTILE.EXC", 2, 2, [](Call& c) { return fn_percentile(c, true, true); }});
  out.push_back({"PERCENTRANK", 2, 3, fn_percentrank});
  out.push_back({"PERCENTRANK.INC", 2, 3, fn_percentrank});
  out.push_back({"FREQUENCY", 2, 2, fn_frequency});
  out.push_back({"CORREL", 2, 2, [](Call& c) { return regression(c, Line::Correl); }});
  out.push_back({"PEARSON", 2, 2, [](Call& c) { return regression(c, Line::Correl); }});
  out.push_back({"SLOPE", 2, 2, [](Call& c) { return regression(c, Line::Slope); }});
  out.push_back({"INTERCEPT", 2, 2, [](Call& c) { return regression(c, Line::Intercept); }});
  out.push_back({"FORECAST", 3, 3, [](Call& c) { return regression(c, Line::Forecast); }});
  out.push_back({"FORECAST.LINEAR", 3, 3, [](Call& c) { return regression(c, Line::Forecast); }});
  out.push_back({"STANDARDIZE", 3, 3, nullptr, [](std::span<const Value> a) {
                   return with_numbers(a, [](const double* x) {
                     if (x[2] <= 0) return Value::error(ErrorCode::Num);
                     return number_value((x[0] - x[1]) / x[2]);
                   });
                 }});
  out.push_back({"NORM.DIST", 4, 4, nullptr,
                 [](std::span<const Value> a) { return fn_norm_dist(a, false); }});
  out.push_back(
      {"NORMDIST", 4, 4, nullptr, [](std::span<const Value> a) { return fn_norm_dist(a, false); }});
  out.push_back({"NORM.S.DIST", 2, 2, nullptr,
                 [](std::span<const Value> a) { return fn_norm_dist(a, true); }});
  out.push_back(
      {"NORMSDIST", 1, 1, nullptr, [](std::span<const Value> a) { return fn_norm_dist(a, true); }});
  out.push_back(
      {"NORM.INV", 3, 3, nullptr, [](std::span<const Value> a) { return fn_norm_inv(a, false); }});
  out.push_back(
      {"NORMINV", 3, 3, nullptr, [](std::span<const Value> a) { return fn_norm_inv(a, false); }});
  out.push_back(
      {"NORM.S.INV", 1, 1, nullptr, [](std::span<const Value> a) { return fn_norm_inv(a, true); }});
  out.push_back(
      {"NORMSINV", 1, 1, nullptr, [](std::span<const Value> a) { return fn_norm_inv(a, true); }});
  out.push_back({"COVARIANCE.P", 2, 2, [](Call& c) { return covariance(c, false); }});
  out.push_back({"COVAR", 2, 2, [](Call& c) { return covariance(c, false); }});
  out.push_back({"COVARIANCE.S", 2, 2, [](Call& c) { return covariance(c, true); }});
  out.push_back({"RSQ", 2, 2, fn_rsq});
  out.push_back({"GEOMEAN", 1, -1, [](Call& c) { return positive_mean(c, true); }, nullptr, true});
  out.push_back({"HARMEAN", 1, -1, [](Call& c) { return positive_mean(c, false); }, nullptr, true});
  out.push_back({"TRIMMEAN", 2, 2, fn_trimmean});
  out.push_back({"SUBTOTAL", 2, -1, fn_subtotal});
  out.push_back({"AGGREGATE", 3, -1, fn_aggregate});
}

}  // namespace engine::formula
