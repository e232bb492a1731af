#include <cmath>

#include "engine/formula/functions/registry.hpp"
#include "engine/formula/functions/rounding.hpp"
#include "engine/formula/text_util.hpp"
#include "engine/number_format.hpp"
#include "engine/number_text.hpp"

namespace engine::formula {

namespace {

// A character count argument: truncated, negative is #VALUE!.
Result<std::size_t> count_arg(std::span<const Value> a, std::size_t i, double fallback) {
  double n = fallback;
  if (i < a.size()) {
    auto x = to_number(a[i]);
    if (!x) return *x.error;
    n = std::trunc(x.value);
  }
  if (n < 0) return ErrorCode::Value;
  return static_cast<std::size_t>(std::min(n, 1e9));
}

Value fn_left_right(std::span<const Value> a, bool left) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto n = count_arg(a, 1, 1);
  if (!n) return Value::error(*n.error);
  auto cps = code_points(t.value);
  std::size_t k = std::min(n.value, cps.size());
  return Value(left ? utf8(cps, 0, k) : utf8(cps, cps.size() - k, k));
}

Value fn_mid(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto start = to_number(a[1]);
  if (!start) return Value::error(*start.error);
  if (std::trunc(start.value) < 1) return Value::error(ErrorCode::Value);
  auto n = count_arg(a, 2, 0);
  if (!n) return Value::error(*n.error);
  auto cps = code_points(t.value);
  auto from = static_cast<std::size_t>(std::min(std::trunc(start.value), 1e9)) - 1;
  if (from >= cps.size()) return Value("");
  return Value(utf8(cps, from, n.value));
}

Value fn_len(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  return Value(static_cast<double>(code_point_count(t.value)));
}

Value fn_trim(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  std::string out;
  for (char ch : t.value) {
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return Value(out);
}

Value fn_concatenate(std::span<const Value> a) {
  std::string out;
  for (const Value& v : a) {
    auto t = to_text(v);
    if (!t) return Value::error(*t.error);
    out += t.value;
  }
  return Value(out);
}

Value fn_text(std::span<const Value> a) {
  if (a[0].is_error()) return a[0];
  auto code = to_text(a[1]);
  if (!code) return Value::error(*code.error);
  auto x = to_number(a[0]);
  if (!x) return a[0];  // text that is no number is shown as it is
  return Value(format_number(x.value, code.value));
}

// FIXED(number, [decimals=2], [no_commas]): the number rounded to its decimals
// (left of the point when negative) as text with thousands separators.
Value fn_fixed(std::span<const Value> a) {
  auto x = to_number(a[0]);
  if (!x) return Value::error(*x.error);
  double decimals = 2;
  if (a.size() > 1 && !a[1].is_empty()) {
    auto d = to_number(a[1]);
    if (!d) return Value::error(*d.error);
    decimals = std::trunc(d.value);
  }
  bool no_commas = false;
  if (a.size() > 2) {
    auto b = to_bool(a[2]);
    if (!b) return Value::error(*b.error);
    no_commas = b.value;
  }
  if (decimals > 127) return Value::error(ErrorCode::Value);
  double rounded = round_to_digits(x.value, decimals, RoundMode::HalfAway);
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e300) return Value::error(ErrorCode::Num);
  std::string code = no_commas ? "0" : "#,##0";
  if (decimals > 0) {
    code.push_back('.');
    code.append(static_cast<std::size_t>(decimals), '0');
  }
  return Value(format_number(rounded, code));
}

Value fn_value(std::span<const Value> a) {
  const Value& v = a[0];
  if (v.is_error()) return v;
  if (v.is_number()) return v;
  if (v.is_empty()) return Value(0.0);
  if (v.is_text()) {
    if (auto n = parse_number(v.text())) return number_value(*n);
  }
  return Value::error(ErrorCode::Value);
}

Value change_case(std::span<const Value> a, bool up) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  for (char& ch : t.value) {
    if (up && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!up && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return Value(t.value);
}

Value fn_exact(std::span<const Value> a) {
  auto x = to_text(a[0]);
  if (!x) return Value::error(*x.error);
  auto y = to_text(a[1]);
  if (!y) return Value::error(*y.error);
  return Value::boolean(x.value == y.value);
}

Value fn_rept(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto n = count_arg(a, 1, 0);
  if (!n) return Value::error(*n.error);
  if (t.value.size() * n.value > 32767) return Value::error(ErrorCode::Value);
  std::string out;
  for (std::size_t i = 0; i < n.value; ++i) out += t.value;
  return Value(out);
}

}  // namespace

void add_text_functions(std::vector<FunctionDef>& out) {
  out.push_back(
      {"LEFT", 1, 2, nullptr, [](std::span<const Value> a) { return fn_left_right(a, true); }});
  out.push_back(
      {"RIGHT", 1, 2, nullptr, [](std::span<const Value> a) { return fn_left_right(a, false); }});
  out.push_back({"MID", 3, 3, nullptr, fn_mid});
  out.push_back({"LEN", 1, 1, nullptr, fn_len});
  out.push_back({"TRIM", 1, 1, nullptr, fn_trim});
  out.push_back({"CONCATENATE", 1, -1, nullptr, fn_concatenate});
  out.push_back({"TEXT", 2, 2, nullptr, fn_text});
  out.push_back({"VALUE", 1, 1, nullptr, fn_value});
  out.push_back({"FIXED", 1, 3, nullptr, fn_fixed});
  out.push_back(
      {"UPPER", 1, 1, nullptr, [](std::span<const Value> a) { return change_case(a, true); }});
  out.push_back(
      {"LOWER", 1, 1, nullptr, [](std::span<const Value> a) { return change_case(a, false); }});
  out.push_back({"EXACT", 2, 2, nullptr, fn_exact});
  out.push_back({"REPT", 2, 2, nullptr, fn_rept});
}

}  // namespace engine::formula
