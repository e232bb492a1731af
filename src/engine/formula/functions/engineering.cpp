// Number bases: binary, octal and hexadecimal text of at most ten digits, where a
// ten-digit value with its top bit set is negative (two's complement).

#include <cmath>
#include <cstdint>

#include "engine/formula/functions/registry.hpp"

namespace engine::formula {

namespace {

struct Base {
  int radix;
  int bits;  // of the ten-digit two's complement
};

constexpr Base kBin{2, 10}, kOct{8, 30}, kHex{16, 40};

int digit_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

Value to_decimal(std::span<const Value> a, Base base) {
  if (a[0].is_error()) return a[0];
  if (a[0].is_bool()) return Value::error(ErrorCode::Value);
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  const std::string& s = t.value;
  if (s.size() > 10) return Value::error(ErrorCode::Num);
  std::int64_t v = 0;
  for (char ch : s) {
    int d = digit_value(ch);
    if (d >= base.radix) return Value::error(ErrorCode::Num);
    v = v * base.radix + d;
  }
  if (s.size() == 10 && v >= (std::int64_t{1} << (base.bits - 1)))
    v -= std::int64_t{1} << base.bits;
  return Value(static_cast<double>(v));
}

Value from_decimal(std::span<const Value> a, Base base) {
  auto x = number_arg(a, 0);
  if (!x) return Value::error(*x.error);
  double n = std::trunc(x.value);
  const double limit = std::ldexp(1.0, base.bits - 1);
  if (n < -limit || n >= limit) return Value::error(ErrorCode::Num);
  auto v = static_cast<std::int64_t>(n);
  if (v < 0) v += std::int64_t{1} << base.bits;
  std::string out;
  do {
    out.insert(out.begin(), "0123456789ABCDEF"[v % base.radix]);
    v /= base.radix;
  } while (v > 0);
  if (a.size() > 1 && n >= 0) {
    auto places = number_arg(a, 1);
    if (!places) return Value::error(*places.error);
    double p = std::trunc(places.value);
    if (p < 0 || p > 10 || p < static_cast<double>(out.size())) return Value::error(ErrorCode::Num);
    out.insert(0, static_cast<std::size_t>(p) - out.size(), '0');
  }
  return Value(out);
}

}  // namespace

void add_engineering_functions(std::vector<FunctionDef>& out) {
  out.push_back(
      {"BIN2DEC", 1, 1, nullptr, [](std::span<const Value> a) { return to_decimal(a, kBin); }});
  out.push_back(
      {"OCT2DEC", 1, 1, nullptr, [](std::span<const Value> a) { return to_decimal(a, kOct); }});
  out.push_back(
      {"HEX2DEC", 1, 1, nullptr, [](std::span<const Value> a) { return to_decimal(a, kHex); }});
  out.push_back(
      {"DEC2BIN", 1, 2, nullptr, [](std::span<const Value> a) { return from_decimal(a, kBin); }});
  out.push_back(
      {"DEC2OCT", 1, 2, nullptr, [](std::span<const Value> a) { return from_decimal(a, kOct); }});
  out.push_back(
      {"DEC2HEX", 1, 2, nullptr, [](std::span<const Value> a) { return from_decimal(a, kHex); }});
}

}  // namespace engine::formula
