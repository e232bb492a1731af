#include <algorithm>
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

// TEXT(value, format): as a cell with that format shows it, in the workbook's date system.
Operand fn_text(Call& c) {
  Value v = c.value(0), format = c.value(1);
  if (v.is_error()) return v;
  auto code = to_text(format);
  if (!code) return Operand::error(*code.error);
  bool date1904 = c.ev.ctx.date1904();
  auto x = to_number(v);
  if (!x) return Value(format_value(v, code.value, date1904));  // text: through the text section
  return Value(format_number(x.value, code.value, date1904));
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
    // A currency sign before the digits, or a date or time.
    std::string_view text = v.text();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool minus = !text.empty() && text.front() == '-';
    if (minus) text.remove_prefix(1);
    for (std::string_view sign : {"$", "¥", "￥"}) {
      if (text.substr(0, sign.size()) != sign) continue;
      if (auto n = parse_number(text.substr(sign.size()))) return number_value(minus ? -*n : *n);
    }
    if (auto d = parse_date_time(v.text(), 1900)) return number_value(*d);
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

// Byte counts of the double-byte code pages: a character beyond ASCII takes two.
std::size_t byte_width(char32_t c) {
  return c < 0x80 ? 1 : 2;
}

// LEFTB, RIGHTB, MIDB: whole characters within the byte count.
Value bytes_part(std::span<const Value> a, int kind) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto cps = code_points(t.value);
  std::size_t from_byte = 0, count = 0;
  if (kind == 2) {
    auto start = to_number(a[1]);
    if (!start) return Value::error(*start.error);
    if (std::trunc(start.value) < 1) return Value::error(ErrorCode::Value);
    from_byte = static_cast<std::size_t>(std::min(std::trunc(start.value), 1e9)) - 1;
    auto n = count_arg(a, 2, 0);
    if (!n) return Value::error(*n.error);
    count = n.value;
  } else {
    auto n = count_arg(a, 1, 1);
    if (!n) return Value::error(*n.error);
    count = n.value;
  }
  std::size_t total = 0;
  for (char32_t c : cps) total += byte_width(c);
  if (kind == 1) from_byte = count >= total ? 0 : total - count;
  // A double-byte character cut by either end of the byte span shows as a space.
  std::string out;
  std::size_t pos = 0, end = from_byte + count;
  for (std::size_t i = 0; i < cps.size() && pos < end; ++i) {
    std::size_t w = byte_width(cps[i]);
    if (pos >= from_byte && pos + w <= end) {
      out += utf8(cps, i, 1);
    } else if (pos + w > from_byte) {
      out += ' ';
    }
    pos += w;
  }
  return Value(out);
}

Value fn_lenb(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  std::size_t n = 0;
  for (char32_t c : code_points(t.value)) n += byte_width(c);
  return Value(static_cast<double>(n));
}

Value fn_substitute(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto from = to_text(a[1]);
  if (!from) return Value::error(*from.error);
  auto to = to_text(a[2]);
  if (!to) return Value::error(*to.error);
  double instance = 0;
  if (a.size() > 3) {
    auto n = to_number(a[3]);
    if (!n) return Value::error(*n.error);
    instance = std::trunc(n.value);
    if (instance < 1) return Value::error(ErrorCode::Value);
  }
  if (from.value.empty()) return Value(t.value);
  std::string out;
  std::size_t pos = 0, seen = 0;
  while (true) {
    std::size_t at = t.value.find(from.value, pos);
    if (at == std::string::npos) break;
    ++seen;
    out.append(t.value, pos, at - pos);
    out += instance == 0 || static_cast<double>(seen) == instance ? to.value : from.value;
    pos = at + from.value.size();
  }
  out.append(t.value, pos);
  if (out.size() > 32767) return Value::error(ErrorCode::Value);
  return Value(out);
}

Value fn_replace(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto start = to_number(a[1]);
  if (!start) return Value::error(*start.error);
  if (std::trunc(start.value) < 1) return Value::error(ErrorCode::Value);
  auto n = count_arg(a, 2, 0);
  if (!n) return Value::error(*n.error);
  auto with = to_text(a[3]);
  if (!with) return Value::error(*with.error);
  auto cps = code_points(t.value);
  std::size_t from =
      std::min(static_cast<std::size_t>(std::min(std::trunc(start.value), 1e9)) - 1, cps.size());
  std::size_t end = std::min(cps.size(), from + n.value);
  return Value(utf8(cps, 0, from) + with.value + utf8(cps, end, cps.size() - end));
}

// FIND (case-sensitive, literal) and SEARCH (case-insensitive, '*' '?' '~'): the
// character position of the first match at or after `start`.
Value find_search(std::span<const Value> a, bool search) {
  auto what = to_text(a[0]);
  if (!what) return Value::error(*what.error);
  auto within = to_text(a[1]);
  if (!within) return Value::error(*within.error);
  double start = 1;
  if (a.size() > 2) {
    auto s = to_number(a[2]);
    if (!s) return Value::error(*s.error);
    start = std::trunc(s.value);
  }
  auto text = code_points(within.value);
  if (start < 1 || start > static_cast<double>(text.size()) + 1)
    return Value::error(ErrorCode::Value);
  auto from = static_cast<std::size_t>(start) - 1;
  if (what.value.empty()) return Value(start);
  if (!search) {
    auto needle = code_points(what.value);
    auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                          needle.begin(), needle.end());
    if (it == text.end()) return Value::error(ErrorCode::Value);
    return Value(static_cast<double>(it - text.begin() + 1));
  }
  std::string pattern = what.value + "*";
  for (std::size_t i = from; i < text.size(); ++i) {
    if (wildcard_match(pattern, utf8(text, i, text.size() - i)))
      return Value(static_cast<double>(i + 1));
  }
  return Value::error(ErrorCode::Value);
}

Value fn_proper(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  bool after_letter = false;
  for (char& ch : t.value) {
    bool letter = std::isalpha(static_cast<unsigned char>(ch)) != 0;
    if (letter)
      ch = static_cast<char>(after_letter ? std::tolower(static_cast<unsigned char>(ch))
                                          : std::toupper(static_cast<unsigned char>(ch)));
    after_letter = letter || (static_cast<unsigned char>(ch) >= 0x80);
  }
  return Value(t.value);
}

Value fn_clean(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  std::string out;
  for (char ch : t.value)
    if (static_cast<unsigned char>(ch) >= 32) out += ch;
  return Value(out);
}

Value fn_char(std::span<const Value> a, bool unicode) {
  auto n = to_number(a[0]);
  if (!n) return Value::error(*n.error);
  double c = std::trunc(n.value);
  if (c < 1 || c > (unicode ? 0x10FFFF : 255) || (c >= 0xD800 && c <= 0xDFFF))
    return Value::error(ErrorCode::Value);
  std::vector<char32_t> one{static_cast<char32_t>(c)};
  return Value(utf8(one, 0, 1));
}

Value fn_code(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  auto cps = code_points(t.value);
  if (cps.empty()) return Value::error(ErrorCode::Value);
  return Value(static_cast<double>(cps[0]));
}

Value fn_t(std::span<const Value> a) {
  if (a[0].is_text() || a[0].is_error()) return a[0];
  return Value("");
}

// DOLLAR(number, [decimals=2]): the amount as currency text, with the yuan sign and
// a leading minus as the Chinese locale shows it.
Value fn_dollar(std::span<const Value> a) {
  auto x = to_number(a[0]);
  if (!x) return Value::error(*x.error);
  double decimals = 2;
  if (a.size() > 1) {
    auto d = to_number(a[1]);
    if (!d) return Value::error(*d.error);
    decimals = std::trunc(d.value);
  }
  if (decimals > 127) return Value::error(ErrorCode::Value);
  double rounded = round_to_digits(x.value, decimals, RoundMode::HalfAway);
  std::string code = "\"¥\"#,##0";
  if (decimals > 0) {
    code.push_back('.');
    code.append(static_cast<std::size_t>(decimals), '0');
  }
  return Value(format_number(rounded, code + ";-" + code));
}

// NUMBERVALUE(text, [decimal separator], [group separator]).
Value fn_numbervalue(std::span<const Value> a) {
  auto t = to_text(a[0]);
  if (!t) return Value::error(*t.error);
  std::string dec = ".", group = ",";
  if (a.size() > 1) {
    auto d = to_text(a[1]);
    if (!d) return Value::error(*d.error);
    if (d.value.empty()) return Value::error(ErrorCode::Value);
    dec = code_points(d.value).size() > 1 ? utf8(code_points(d.value), 0, 1) : d.value;
  }
  if (a.size() > 2) {
    auto g = to_text(a[2]);
    if (!g) return Value::error(*g.error);
    if (g.value.empty()) return Value::error(ErrorCode::Value);
    group = utf8(code_points(g.value), 0, 1);
  }
  if (dec == group) return Value::error(ErrorCode::Value);
  std::string clean;
  bool point = false;
  for (std::size_t i = 0; i < t.value.size();) {
    if (t.value.compare(i, dec.size(), dec) == 0) {
      if (point) return Value::error(ErrorCode::Value);
      clean += '.';
      point = true;
      i += dec.size();
    } else if (t.value.compare(i, group.size(), group) == 0 && !point) {
      i += group.size();
    } else if (t.value[i] == ' ') {
      ++i;
    } else {
      clean += t.value[i++];
    }
  }
  if (clean.empty()) return Value(0.0);
  std::size_t percents = 0;
  while (!clean.empty() && clean.back() == '%') clean.pop_back(), ++percents;
  auto n = parse_number(clean);
  if (!n) return Value::error(ErrorCode::Value);
  return number_value(*n / std::pow(100.0, static_cast<double>(percents)));
}

Operand concat_join(Call& c, bool join) {
  std::string delimiter;
  bool skip_empty = false;
  std::size_t first = 0;
  if (join) {
    auto d = to_text(c.value(0));
    if (!d) return Operand::error(*d.error);
    delimiter = d.value;
    auto b = to_bool(c.value(1));
    if (!b) return Operand::error(*b.error);
    skip_empty = b.value;
    first = 2;
  }
  std::string out;
  bool any = false;
  std::optional<ErrorCode> error;
  auto add = [&](const Value& v) {
    auto t = to_text(v);
    if (!t) {
      error = *t.error;
      return false;
    }
    if (skip_empty && t.value.empty()) return true;
    if (any) out += delimiter;
    out += t.value;
    any = true;
    return out.size() <= 32767;
  };
  for (std::size_t i = first; i < c.size() && !error; ++i) {
    Operand o = c.operand(i);
    if (o.is_value()) {
      if (!add(o.value())) break;
      continue;
    }
    ArrayPtr arr = c.ev.array(o);
    for (std::int32_t r = 0; r < arr->rows && !error; ++r)
      for (std::int32_t k = 0; k < arr->cols && !error; ++k)
        if (!add(arr->at(r, k))) break;
  }
  if (error) return Operand::error(*error);
  if (out.size() > 32767) return Operand::error(ErrorCode::Value);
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
  out.push_back({"TEXT", 2, 2, fn_text});
  out.push_back({"VALUE", 1, 1, nullptr, fn_value});
  out.push_back({"FIXED", 1, 3, nullptr, fn_fixed});
  out.push_back(
      {"UPPER", 1, 1, nullptr, [](std::span<const Value> a) { return change_case(a, true); }});
  out.push_back(
      {"LOWER", 1, 1, nullptr, [](std::span<const Value> a) { return change_case(a, false); }});
  out.push_back({"EXACT", 2, 2, nullptr, fn_exact});
  out.push_back({"REPT", 2, 2, nullptr, fn_rept});
  out.push_back({"LENB", 1, 1, nullptr, fn_lenb});
  out.push_back(
      {"LEFTB", 1, 2, nullptr, [](std::span<const Value> a) { return bytes_part(a, 0); }});
  out.push_back(
      {"RIGHTB", 1, 2, nullptr, [](std::span<const Value> a) { return bytes_part(a, 1); }});
  out.push_back({"MIDB", 3, 3, nullptr, [](std::span<const Value> a) { return bytes_part(a, 2); }});
  out.push_back({"SUBSTITUTE", 3, 4, nullptr, fn_substitute});
  out.push_back({"REPLACE", 4, 4, nullptr, fn_replace});
  out.push_back(
      {"FIND", 2, 3, nullptr, [](std::span<const Value> a) { return find_search(a, false); }});
  out.push_back(
      {"SEARCH", 2, 3, nullptr, [](std::span<const Value> a) { return find_search(a, true); }});
  out.push_back({"PROPER", 1, 1, nullptr, fn_proper});
  out.push_back({"CLEAN", 1, 1, nullptr, fn_clean});
  out.push_back(
      {"CHAR", 1, 1, nullptr, [](std::span<const Value> a) { return fn_char(a, false); }});
  out.push_back(
      {"UNICHAR", 1, 1, nullptr, [](std::span<const Value> a) { return fn_char(a, true); }});
  out.push_back({"CODE", 1, 1, nullptr, fn_code});
  out.push_back({"UNICODE", 1, 1, nullptr, fn_code});
  out.push_back({"T", 1, 1, nullptr, fn_t});
  out.push_back({"DOLLAR", 1, 2, nullptr, fn_dollar});
  out.push_back({"RMB", 1, 2, nullptr, fn_dollar});
  // A link shows its friendly name, or the address itself.
  out.push_back({"HYPERLINK", 1, 2, nullptr,
                 [](std::span<const Value> a) { return a.size() > 1 ? a[1] : a[0]; }});
  out.push_back({"NUMBERVALUE", 1, 3, nullptr, fn_numbervalue});
  out.push_back({"CONCAT", 1, -1, [](Call& c) { return concat_join(c, false); }, nullptr, true});
  out.push_back({"TEXTJOIN", 3, -1, [](Call& c) { return concat_join(c, true); }, nullptr, true});
}

}  // namespace engine::formula
