#include "cell_text/a1.hpp"

#include <algorithm>

namespace cell_text {

std::int32_t column_from_letters(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  std::int32_t col = 0;
  for (char ch : letters) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') return 0;
    col = col * 26 + (ch - 'A' + 1);
  }
  return col <= kMaxCols ? col : 0;
}

std::string column_letters(std::int32_t col) {
  std::string out;
  while (col > 0) {
    int rem = (col - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + rem));
    col = (col - 1) / 26;
  }
  return out;
}

std::string a1_name(std::int32_t row, std::int32_t col) {
  return column_letters(col) + std::to_string(row);
}

std::string a1_name(const Span& r) {
  if (r.top == r.bottom && r.left == r.right) return a1_name(r.top, r.left);
  return a1_name(r.top, r.left) + ":" + a1_name(r.bottom, r.right);
}

namespace {

struct Part {
  std::int32_t row = 0;  // 0: no row given
  std::int32_t col = 0;  // 0: no column given
};

std::optional<Part> parse_part(std::string_view s) {
  Part p;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  std::size_t letters_start = i;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
  if (i > letters_start) {
    p.col = column_from_letters(s.substr(letters_start, i - letters_start));
    if (p.col == 0) return std::nullopt;
  }
  if (i < s.size() && s[i] == '$') ++i;
  std::size_t digits_start = i;
  std::int64_t row = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    row = row * 10 + (s[i] - '0');
    if (row > kMaxRows) return std::nullopt;
    ++i;
  }
  if (i != s.size()) return std::nullopt;
  if (i > digits_start) {
    if (row < 1) return std::nullopt;
    p.row = static_cast<std::int32_t>(row);
  }
  if (p.row == 0 && p.col == 0) return std::nullopt;
  return p;
}

Span ordered(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2) {
  return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

}  // namespace

std::optional<Span> parse_a1(std::string_view text) {
  auto colon = text.find(':');
  auto first = parse_part(text.substr(0, colon));
  if (!first) return std::nullopt;
  Part second = *first;
  if (colon != std::string_view::npos) {
    auto s = parse_part(text.substr(colon + 1));
    if (!s) return std::nullopt;
    second = *s;
  }
  bool first_full = first->row && first->col, second_full = second.row && second.col;
  if (first_full && second_full) return ordered(first->row, first->col, second.row, second.col);
  if (colon == std::string_view::npos) return std::nullopt;
  if (!first->row && !second.row && first->col && second.col)  // A:C
    return ordered(1, first->col, kMaxRows, second.col);
  if (!first->col && !second.col && first->row && second.row)  // 3:5
    return ordered(first->row, 1, second.row, kMaxCols);
  return std::nullopt;
}

}  // namespace cell_text
