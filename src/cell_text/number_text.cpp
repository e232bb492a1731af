#include "cell_text/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cell_text {

ScientificDigits scientific_digits(double x) {
  ScientificDigits out;
  char* end =
      std::to_chars(out.text, out.text + sizeof out.text - 1, x, std::chars_format::scientific, 14)
          .ptr;
  *end = '\0';
  out.size = static_cast<std::size_t>(end - out.text);
  return out;
}

std::string format_general(double x) {
  if (std::isnan(x)) return "#NUM!";
  if (std::isinf(x)) return "#NUM!";
  if (x == 0) return "0";
  // Whole numbers below 10^15 show all their digits: the common case, done directly.
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(x)).ptr;
    return std::string(digits, end);
  }
  std::string s(scientific_digits(x).view());
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  auto e_pos = s.find('e');
  int exponent = std::stoi(s.substr(e_pos + 1));
  std::string digits(1, s[0]);
  digits.append(s, 2, e_pos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -9) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char exp_buf[16];
    std::snprintf(exp_buf, sizeof exp_buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp_buf;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  auto int_len = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= int_len) {
    out += digits + std::string(int_len - digits.size(), '0');
  } else {
    out.append(digits, 0, int_len);
    out += '.';
    out.append(digits, int_len);
  }
  return out;
}

std::optional<double> parse_number(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i >= n) return std::nullopt;
  bool percent = false;
  if (text[n - 1] == '%') {
    percent = true;
    --n;
    while (n > i && text[n - 1] == ' ') --n;
  }
  std::string clean;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  // Integer part with optional thousands separators: first group 1-3 digits, then
  // groups of exactly three.
  std::size_t digits = 0, group = 0;
  bool grouped = false;
  while (i < n && ((text[i] >= '0' && text[i] <= '9') || text[i] == ',')) {
    if (text[i] == ',') {
      if (group == 0 || (grouped && group != 3) || (!grouped && group > 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      clean += text[i];
      ++digits;
      ++group;
    }
    ++i;
  }
  if (grouped && group != 3) return std::nullopt;
  if (i < n && text[i] == '.') {
    clean += '.';
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      clean += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    clean += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) clean += text[i++];
    std::size_t exp_digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      clean += text[i++];
      ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double value = 0;
  auto res = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (res.ec != std::errc() || res.ptr != clean.data() + clean.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  if (percent) value /= 100;
  return value;
}

}  // namespace cell_text
