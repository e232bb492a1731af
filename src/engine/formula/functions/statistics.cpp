#include <algorithm>
#include <cmath>

#include "engine/formula/cache.hpp"
#include "engine/formula/functions/registry.hpp"

namespace engine::formula {

namespace {

Operand fn_average(Call& c) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Operand::error(ErrorCode::Div0);
  double s = 0;
  for (double x : nums.value) s += x;
  return number_value(s / static_cast<double>(nums.value.size()));
}

Operand extreme(Call& c, bool max) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  if (nums.value.empty()) return Value(0.0);
  return Value(max ? *std::max_element(nums.value.begin(), nums.value.end())
                   : *std::min_element(nums.value.begin(), nums.value.end()));
}

Operand fn_count(Call& c) {
  double n = 0;
  visit_args(c, [&](const Value& v, bool from_range, std::int64_t count) {
    if (v.is_number() || (!from_range && to_number(v) && !v.is_error())) {
      n += static_cast<double>(count);
    }
    return true;
  });
  return Value(n);
}

Operand fn_counta(Call& c) {
  double n = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c.missing(i)) {
      n += 1;
      continue;
    }
    Operand o = c.operand(i);
    if (o.is_value()) {
      n += 1;
    } else if (o.is_ref()) {
      if (auto r = c.ev.clip(o.ref().sheet, o.ref().rect)) {
        c.ev.ctx.for_each_value(o.ref().sheet, *r, [&](std::int32_t, std::int32_t, const Value& v) {
          if (!v.is_empty()) n += 1;
        });
      }
    } else {
      o.array()->for_each([&](const Value& v, std::int64_t count) {
        if (!v.is_empty()) n += static_cast<double>(count);
      });
    }
  }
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

Operand stdev(Call& c, bool sample) {
  auto nums = collect_numbers(c);
  if (!nums) return Operand::error(*nums.error);
  const auto& v = nums.value;
  std::size_t n = v.size();
  if (n < (sample ? 2u : 1u)) return Operand::error(ErrorCode::Div0);
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(n);
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return number_value(std::sqrt(ss / static_cast<double>(sample ? n - 1 : n)));
}

// Equal values share the best rank and the next rank is skipped (1, 1, 3). The
// range's numbers are sorted once per cache lifetime, so each call is a pair of
// binary searches.
Operand fn_rank(Call& c) {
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
  double rank = ascending ? static_cast<double>(lo - sorted->begin()) + 1
                          : static_cast<double>(sorted->end() - hi) + 1;
  return Value(rank);
}

}  // namespace

void add_statistics_functions(std::vector<FunctionDef>& out) {
  out.push_back({"AVERAGE", 1, -1, fn_average, nullptr, true});
  out.push_back({"MAX", 1, -1, [](Call& c) { return extreme(c, true); }, nullptr, true});
  out.push_back({"MIN", 1, -1, [](Call& c) { return extreme(c, false); }, nullptr, true});
  out.push_back({"COUNT", 1, -1, fn_count, nullptr, true});
  out.push_back({"COUNTA", 1, -1, fn_counta, nullptr, true});
  out.push_back({"COUNTBLANK", 1, 1, fn_countblank});
  out.push_back({"MEDIAN", 1, -1, fn_median, nullptr, true});
  out.push_back({"LARGE", 2, 2, [](Call& c) { return kth(c, true); }, nullptr, true});
  out.push_back({"SMALL", 2, 2, [](Call& c) { return kth(c, false); }, nullptr, true});
  out.push_back({"STDEV", 1, -1, [](Call& c) { return stdev(c, true); }, nullptr, true});
  out.push_back({"STDEVP", 1, -1, [](Call& c) { return stdev(c, false); }, nullptr, true});
  out.push_back({"RANK", 2, 3, fn_rank});
}

}  // namespace engine::formula
