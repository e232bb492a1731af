#include "engine/formula/functions/rounding.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cell_text/number_text.hpp"

namespace engine::formula {

double round_to_digits(double x, double digits_in, RoundMode mode) {
  if (x == 0 || !std::isfinite(x) || std::isnan(digits_in)) return x;
  double digits_d = std::trunc(digits_in);
  if (digits_d > 400) return x;
  if (digits_d < -400) digits_d = -400;
  auto digits = static_cast<int>(digits_d);
  // The 15 significant digits the user sees: "d.dddddddddddddde±X".
  std::string s(cell_text::scientific_digits(std::fabs(x)).view());
  auto e_pos = s.find('e');
  int exponent = std::atoi(s.c_str() + e_pos + 1);
  std::string d = s.substr(0, 1) + s.substr(2, e_pos - 2);
  int keep = exponent + 1 + digits;  // significant digits kept
  if (keep >= static_cast<int>(d.size())) {
    // Nothing to cut: the shown value itself (0.1*3 reads back as 0.3).
    double shown = 0;
    std::from_chars(s.data(), s.data() + s.size(), shown);
    return std::signbit(x) ? -shown : shown;
  }
  std::string p;
  bool up = false;
  if (keep < 0) {
    up = mode == RoundMode::Up;
  } else {
    p = d.substr(0, static_cast<std::size_t>(keep));
    std::string rest = d.substr(static_cast<std::size_t>(keep));
    if (mode == RoundMode::HalfAway) up = rest[0] >= '5';
    if (mode == RoundMode::Up) up = rest.find_first_not_of('0') != std::string::npos;
  }
  if (up) {
    int i = static_cast<int>(p.size()) - 1;
    while (i >= 0 && p[static_cast<std::size_t>(i)] == '9') p[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      p.insert(p.begin(), '1');
    } else {
      ++p[static_cast<std::size_t>(i)];
    }
  }
  if (p.empty()) return 0.0;
  std::string text = p + "e" + std::to_string(-digits);  // result = P * 10^(-digits)
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return std::signbit(x) ? -out : out;
}

double shown_value(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  const cell_text::ScientificDigits digits = cell_text::scientific_digits(x);
  double shown = x;
  std::from_chars(digits.text, digits.text + digits.size, shown);
  return shown;
}

double add_cancelling(double x, double y) {
  double sum = x + y;
  if (sum == 0 || (x < 0) == (y < 0)) return sum;
  // Operands of opposite sign that agree in all but their last few bits (of 52) leave
  // only rounding noise.
  constexpr double kBits = 0x1p-48;
  if (std::fabs(sum) <= std::fmax(std::fabs(x), std::fabs(y)) * kBits) return 0.0;
  return sum;
}

}  // namespace engine::formula
