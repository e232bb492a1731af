#include "engine/number_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/number_text.hpp"
#include "engine/serial_date.hpp"

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// Parsed format codes

enum class Tok : std::uint8_t {
  Literal,
  Digit,     // '0', '#' or '?'
  Point,     // '.'
  Comma,     // ',' : grouping, scaling by 1000 or literal, decided per section
  Percent,   // '%'
  Exponent,  // E+ / E- with its digit count
  TextAt,    // '@'
  General,   // "General" / "G/通用格式" inside a section
  Year,
  MonthOrMinute,  // 'm' before it is resolved by its neighbours
  Month,
  Minute,
  Day,
  Hour,
  Second,
  WeekdayCn,  // "aaa" / "aaaa"
  AmPm,
  ElapsedHour,
  ElapsedMinute,
  ElapsedSecond,
};

struct Token {
  Tok kind = Tok::Literal;
  std::string text;   // literal text; placeholder char; exponent letter; AM text
  std::string text2;  // PM text
  int count = 0;      // letters of a date part; minimum exponent digits
  bool plus = false;  // exponent shows '+' for non-negative exponents
};

enum class CondOp : std::uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };

struct Section {
  std::vector<Token> tokens;
  CondOp op = CondOp::None;
  double rhs = 0;
  bool is_date = false;
  bool has_text_at = false;
  bool has_general = false;
  int dbnum = 0;  // [DBNum1] Chinese numerals, [DBNum2] their financial forms, [DBNum3] full width
};

struct Format {
  std::vector<Section> sections;
};

bool is_date_kind(Tok k) {
  switch (k) {
    case Tok::Year:
    case Tok::MonthOrMinute:
    case Tok::Month:
    case Tok::Minute:
    case Tok::Day:
    case Tok::Hour:
    case Tok::Second:
    case Tok::WeekdayCn:
    case Tok::AmPm:
    case Tok::ElapsedHour:
    case Tok::ElapsedMinute:
    case Tok::ElapsedSecond:
      return true;
    default:
      return false;
  }
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ci(std::string_view s, std::size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lower(s[i + k]) != lower(word[k])) return false;
  }
  return true;
}

// Length of the UTF-8 sequence starting at s[i], clamped to the text.
std::size_t code_point_length(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 1;
  return std::min(n, s.size() - i);
}

void add_literal(Section& sec, std::string_view text) {
  if (text.empty()) return;
  if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal) {
    sec.tokens.back().text.append(text);
    return;
  }
  Token t;
  t.text = std::string(text);
  sec.tokens.push_back(std::move(t));
}

void add_token(Section& sec, Tok kind, std::string text = {}, int count = 0) {
  Token t;
  t.kind = kind;
  t.text = std::move(text);
  t.count = count;
  sec.tokens.push_back(std::move(t));
}

// Bracketed parts: colours, locale ids and other switches show nothing; currency
// "[$¥-804]" shows its symbol; conditions and elapsed-time parts have meaning.
void parse_bracket(Section& sec, std::string_view content) {
  if (content.empty()) return;
  if (content[0] == '$') {
    std::size_t dash = content.find('-');
    add_literal(sec, content.substr(1, dash == std::string_view::npos ? dash : dash - 1));
    return;
  }
  char c0 = content[0];
  if (c0 == '<' || c0 == '>' || c0 == '=') {
    std::size_t i = 1;
    if (c0 == '<' && i < content.size() && content[i] == '=') {
      sec.op = CondOp::Le, ++i;
    } else if (c0 == '<' && i < content.size() && content[i] == '>') {
      sec.op = CondOp::Ne, ++i;
    } else if (c0 == '>' && i < content.size() && content[i] == '=') {
      sec.op = CondOp::Ge, ++i;
    } else {
      sec.op = c0 == '<' ? CondOp::Lt : c0 == '>' ? CondOp::Gt : CondOp::Eq;
    }
    std::string num(content.substr(i));
    sec.rhs = std::strtod(num.c_str(), nullptr);
    return;
  }
  if (starts_with_ci(content, 0, "dbnum") && content.size() == 6 && content[5] >= '1' &&
      content[5] <= '3') {
    sec.dbnum = content[5] - '0';
    return;
  }
  char l = lower(c0);
  if (l == 'h' || l == 'm' || l == 's') {
    for (char c : content) {
      if (lower(c) != l) return;  // not an elapsed-time part: some other switch
    }
    Tok kind = l == 'h' ? Tok::ElapsedHour : l == 'm' ? Tok::ElapsedMinute : Tok::ElapsedSecond;
    add_token(sec, kind, {}, static_cast<int>(content.size()));
  }
}

int run_length(std::string_view s, std::size_t i, char letter) {
  std::size_t j = i;
  while (j < s.size() && lower(s[j]) == letter) ++j;
  return static_cast<int>(j - i);
}

Section parse_section(std::string_view s) {
  Section sec;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    char l = lower(c);
    if (c == '"') {
      std::size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      add_literal(sec, s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' || c == '!') {
      if (i + 1 < s.size()) {
        std::size_t n = code_point_length(s, i + 1);
        add_literal(sec, s.substr(i + 1, n));
        i += 1 + n;
      } else {
        ++i;
      }
    } else if (c == '_') {
      // Room the width of the next character: one space is the closest in plain text.
      add_literal(sec, " ");
      i += 1 + (i + 1 < s.size() ? code_point_length(s, i + 1) : 0);
    } else if (c == '*') {
      // Repeat-to-fill has no width to fill in plain text.
      i += 1 + (i + 1 < s.size() ? code_point_length(s, i + 1) : 0);
    } else if (c == '[') {
      std::size_t end = s.find(']', i + 1);
      if (end == std::string_view::npos) end = s.size();
      parse_bracket(sec, s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '0' || c == '#' || c == '?') {
      add_token(sec, Tok::Digit, std::string(1, c));
      ++i;
    } else if (c == '.') {
      add_token(sec, Tok::Point);
      ++i;
    } else if (c == ',') {
      add_token(sec, Tok::Comma);
      ++i;
    } else if (c == '%') {
      add_token(sec, Tok::Percent);
      ++i;
    } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      Token t;
      t.kind = Tok::Exponent;
      t.text = std::string(1, c);
      t.plus = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && (s[i] == '0' || s[i] == '#' || s[i] == '?')) {
        if (s[i] == '0') ++t.count;
        ++i;
      }
      sec.tokens.push_back(std::move(t));
    } else if (c == '@') {
      add_token(sec, Tok::TextAt);
      sec.has_text_at = true;
      ++i;
    } else if (starts_with_ci(s, i, "general")) {
      add_token(sec, Tok::General);
      sec.has_general = true;
      i += 7;
    } else if (starts_with_ci(s, i, "G/通用格式")) {
      add_token(sec, Tok::General);
      sec.has_general = true;
      i += std::string_view("G/通用格式").size();
    } else if (starts_with_ci(s, i, "am/pm")) {
      sec.tokens.push_back(Token{Tok::AmPm, c == 'a' ? "am" : "AM", c == 'a' ? "pm" : "PM"});
      i += 5;
    } else if (starts_with_ci(s, i, "a/p")) {
      sec.tokens.push_back(Token{Tok::AmPm, c == 'a' ? "a" : "A", c == 'a' ? "p" : "P"});
      i += 3;
    } else if (s.compare(i, std::string_view("上午/下午").size(), "上午/下午") == 0) {
      Token t;
      t.kind = Tok::AmPm;
      t.text = "上午";
      t.text2 = "下午";
      sec.tokens.push_back(std::move(t));
      i += std::string_view("上午/下午").size();
    } else if (l == 'a' && run_length(s, i, 'a') >= 3) {
      int n = run_length(s, i, 'a');
      add_token(sec, Tok::WeekdayCn, {}, n);
      i += static_cast<std::size_t>(n);
    } else if (l == 'y' || l == 'e' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
      int n = run_length(s, i, l);
      Tok kind = l == 'm'   ? Tok::MonthOrMinute
                 : l == 'd' ? Tok::Day
                 : l == 'h' ? Tok::Hour
                 : l == 's' ? Tok::Second
                            : Tok::Year;
      // The era year of Gregorian calendars is the four-digit year.
      add_token(sec, kind, {}, l == 'e' ? 4 : n);
      i += static_cast<std::size_t>(n);
    } else if (l == 'g' || l == 'b') {
      // Era names and other calendars: not shown in the Gregorian calendar.
      i += static_cast<std::size_t>(run_length(s, i, l));
    } else {
      std::size_t n = code_point_length(s, i);
      add_literal(sec, s.substr(i, n));
      i += n;
    }
  }

  for (const Token& t : sec.tokens) sec.is_date = sec.is_date || is_date_kind(t.kind);
  // 'm' is minutes right after hours or right before seconds, otherwise months.
  for (std::size_t k = 0; k < sec.tokens.size(); ++k) {
    Token& t = sec.tokens[k];
    if (t.kind != Tok::MonthOrMinute) continue;
    bool minute = false;
    if (t.count <= 2) {
      for (std::size_t p = k; p-- > 0;) {
        Tok pk = sec.tokens[p].kind;
        if (!is_date_kind(pk)) continue;
        minute = pk == Tok::Hour || pk == Tok::ElapsedHour;
        break;
      }
      for (std::size_t q = k + 1; q < sec.tokens.size() && !minute; ++q) {
        Tok qk = sec.tokens[q].kind;
        if (!is_date_kind(qk)) continue;
        minute = qk == Tok::Second || qk == Tok::ElapsedSecond;
        break;
      }
    }
    t.kind = minute ? Tok::Minute : Tok::Month;
  }
  return sec;
}

std::vector<std::string_view> split_sections(std::string_view code) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  bool quoted = false;
  bool bracket = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      quoted = c != '"';
    } else if (bracket) {
      bracket = c != ']';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*' || c == '!') {
      ++i;  // the next character is taken as is
    } else if (c == ';') {
      out.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(code.substr(std::min(start, code.size())));
  return out;
}

// Reports render the same few codes for many cells, so parses are kept per thread.
const Format& parsed(std::string_view code) {
  thread_local std::unordered_map<std::string, Format> cache;
  auto it = cache.find(std::string(code));
  if (it != cache.end()) return it->second;
  if (cache.size() > 512) cache.clear();
  Format f;
  for (std::string_view part : split_sections(code)) f.sections.push_back(parse_section(part));
  return cache.emplace(std::string(code), std::move(f)).first->second;
}

// ---------------------------------------------------------------------------
// Decimal digits of a number, rounded the way they are shown

// value = 0.digits × 10^point; digits has no trailing zeros; empty means zero.
struct Decimal {
  std::string digits;
  int point = 0;

  char digit_at(int pos) const {
    return pos >= 0 && pos < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(pos)]
                                                             : '0';
  }
  std::string integer_digits() const {
    std::string s;
    for (int p = 0; p < point; ++p) s += digit_at(p);
    return s;
  }
};

void trim(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// Spreadsheet numbers carry 15 significant digits; rounding works on those, so
// 2.675 (stored a hair below) still rounds up.
Decimal to_decimal(double v) {
  Decimal d;
  if (v == 0 || !std::isfinite(v)) return d;
  const cell_text::ScientificDigits shown = cell_text::scientific_digits(std::fabs(v));
  std::string_view s = shown.view();
  std::size_t e = s.find('e');
  d.digits += s[0];
  d.digits += s.substr(2, e - 2);
  d.point = std::atoi(shown.text + e + 1) + 1;
  trim(d);
  return d;
}

// Half away from zero at `decimals` places after the point.
void round_decimal(Decimal& d, int decimals) {
  int keep = d.point + decimals;
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d = Decimal{};
    return;
  }
  bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.digits[static_cast<std::size_t>(k)] == '9') {
      d.digits[static_cast<std::size_t>(k)] = '0';
      --k;
    }
    if (k >= 0) {
      ++d.digits[static_cast<std::size_t>(k)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  trim(d);
}

int floor_div(int a, int b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// ---------------------------------------------------------------------------
// Numbers

enum class CommaRole : std::uint8_t { Literal, Group, Scale };

std::string render_number(const Section& sec, double v, bool minus) {
  const std::vector<Token>& toks = sec.tokens;
  std::size_t exp_at = toks.size();
  for (std::size_t k = 0; k < toks.size(); ++k) {
    if (toks[k].kind == Tok::Exponent) {
      exp_at = k;
      break;
    }
  }
  std::size_t point_at = exp_at;
  for (std::size_t k = 0; k < exp_at; ++k) {
    if (toks[k].kind == Tok::Point) {
      point_at = k;
      break;
    }
  }
  int int_places = 0;
  int frac_places = 0;
  int percents = 0;
  for (std::size_t k = 0; k < exp_at; ++k) {
    if (toks[k].kind == Tok::Digit) (k < point_at ? int_places : frac_places)++;
    if (toks[k].kind == Tok::Percent) ++percents;
  }

  // A comma between integer placeholders groups thousands; one right after the
  // last placeholders scales by 1000; any other is shown as it is.
  std::vector<CommaRole> roles(toks.size(), CommaRole::Literal);
  bool grouping = false;
  int scale = 0;
  int digits_seen = 0;
  for (std::size_t k = 0; k < exp_at; ++k) {
    if (toks[k].kind == Tok::Digit && k < point_at) ++digits_seen;
    if (toks[k].kind != Tok::Comma) continue;
    bool digit_before =
        k > 0 && (toks[k - 1].kind == Tok::Digit ||
                  (toks[k - 1].kind == Tok::Comma && roles[k - 1] == CommaRole::Scale));
    if (k < point_at && digits_seen > 0 && digits_seen < int_places) {
      roles[k] = CommaRole::Group;
      grouping = true;
    } else if (digit_before) {
      roles[k] = CommaRole::Scale;
      ++scale;
    }
  }

  Decimal d = to_decimal(v);
  if (!d.digits.empty()) d.point += 2 * percents - 3 * scale;
  int exponent = 0;
  if (exp_at < toks.size()) {
    // "0.00E+00" puts one digit per integer placeholder; "##0.0E+0" keeps the
    // exponent a multiple of the placeholder count (engineering form).
    const int places = std::max(int_places, 1);
    bool first_is_zero = false;
    for (std::size_t k = 0; k < point_at; ++k) {
      if (toks[k].kind == Tok::Digit) {
        first_is_zero = toks[k].text == "0";
        break;
      }
    }
    auto exponent_for = [&](int lead) {
      if (int_places == 0) return lead + 1;  // ".00E+00": all digits after the point
      return first_is_zero ? lead - (places - 1) : floor_div(lead, places) * places;
    };
    auto mantissa = [&](int e) {
      Decimal m = d;
      m.point -= e;
      round_decimal(m, frac_places);
      return m;
    };
    if (!d.digits.empty()) {
      exponent = exponent_for(d.point - 1);
      Decimal m = mantissa(exponent);
      // Rounding can carry into one more digit (9.999 -> 10.00): move the exponent.
      if (!m.digits.empty() && exponent_for(m.point - 1 + exponent) != exponent) {
        exponent = exponent_for(m.point - 1 + exponent);
        m = mantissa(exponent);
      }
      d = m;
    }
  } else {
    round_decimal(d, frac_places);
  }

  const std::string int_digits = d.integer_digits();
  const int len = static_cast<int>(int_digits.size());
  int last_nonzero = -1;
  for (int f = 0; f < frac_places; ++f) {
    if (d.digit_at(d.point + f) != '0') last_nonzero = f;
  }

  std::string out;
  if (minus) out += '-';
  auto put_digit = [&](char c, int place) {
    out += c;
    if (grouping && place > 0 && place % 3 == 0) out += ',';
  };
  int int_seen = 0;
  int frac_seen = 0;
  bool in_fraction = false;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    const Token& t = toks[k];
    switch (t.kind) {
      case Tok::Literal:
        out += t.text;
        break;
      case Tok::Digit: {
        if (k > exp_at) break;
        char ph = t.text[0];
        if (!in_fraction) {
          int place = int_places - 1 - int_seen;
          if (int_seen == 0) {
            for (int p = len - 1; p > place; --p)
              put_digit(int_digits[static_cast<std::size_t>(len - 1 - p)], p);
          }
          if (place < len) {
            put_digit(int_digits[static_cast<std::size_t>(len - 1 - place)], place);
          } else if (ph == '0') {
            put_digit('0', place);
          } else if (ph == '?') {
            out += ' ';
          }
          ++int_seen;
        } else {
          if (frac_seen <= last_nonzero || ph == '0') {
            out += d.digit_at(d.point + frac_seen);
          } else if (ph == '?') {
            out += ' ';
          }
          ++frac_seen;
        }
        break;
      }
      case Tok::Point:
        if (k == point_at) {
          if (int_places == 0) {
            for (int p = len - 1; p >= 0; --p)
              put_digit(int_digits[static_cast<std::size_t>(len - 1 - p)], p);
          }
          in_fraction = true;
        }
        out += '.';
        break;
      case Tok::Comma:
        if (roles[k] == CommaRole::Literal) out += ',';
        break;
      case Tok::Percent:
        out += '%';
        break;
      case Tok::Exponent: {
        out += t.text;
        if (exponent < 0) {
          out += '-';
        } else if (t.plus) {
          out += '+';
        }
        std::string e = std::to_string(std::abs(exponent));
        if (static_cast<int>(e.size()) < t.count)
          e.insert(0, static_cast<std::size_t>(t.count) - e.size(), '0');
        out += e;
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Fractions ("# ?/?", "?/8")

// The literal holding the fraction bar, right after a numerator placeholder; npos
// when the section is not a fraction.
std::size_t fraction_bar(const Section& sec) {
  const std::vector<Token>& toks = sec.tokens;
  for (const Token& t : toks) {
    if (t.kind == Tok::Point || t.kind == Tok::Exponent) return std::string_view::npos;
  }
  for (std::size_t k = 1; k < toks.size(); ++k) {
    if (toks[k].kind != Tok::Literal || toks[k].text[0] != '/') continue;
    if (toks[k - 1].kind != Tok::Digit) continue;
    bool digit_next = k + 1 < toks.size() && toks[k + 1].kind == Tok::Digit;
    bool fixed = toks[k].text.size() > 1 && toks[k].text[1] >= '1' && toks[k].text[1] <= '9';
    if (digit_next || fixed) return k;
  }
  return std::string_view::npos;
}

// Digits right-aligned in placeholders; extra high digits go to the first one.
std::string fill_right(const std::string& placeholders, const std::string& digits) {
  std::string out;
  const int n = static_cast<int>(placeholders.size());
  const int len = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    int place = n - 1 - i;
    if (i == 0 && len > n) out += digits.substr(0, static_cast<std::size_t>(len - n));
    char ph = placeholders[static_cast<std::size_t>(i)];
    if (place < len) {
      out += digits[static_cast<std::size_t>(len - 1 - place)];
    } else if (ph == '0') {
      out += '0';
    } else if (ph == '?') {
      out += ' ';
    }
  }
  return out;
}

// Digits left-aligned in placeholders, as denominators line up under each other.
std::string fill_left(const std::string& placeholders, const std::string& digits) {
  std::string out = digits;
  for (std::size_t i = digits.size(); i < placeholders.size(); ++i) {
    if (placeholders[i] == '?') out += ' ';
  }
  return out;
}

std::string render_fraction(const Section& sec, double v, bool minus, std::size_t bar) {
  const std::vector<Token>& toks = sec.tokens;
  std::size_t num_begin = bar;
  while (num_begin > 0 && toks[num_begin - 1].kind == Tok::Digit) --num_begin;
  std::size_t den_end = bar + 1;
  while (den_end < toks.size() && toks[den_end].kind == Tok::Digit) ++den_end;
  std::string int_ph;
  std::string num_ph;
  std::string den_ph;
  for (std::size_t k = 0; k < num_begin; ++k) {
    if (toks[k].kind == Tok::Digit) int_ph += toks[k].text;
  }
  for (std::size_t k = num_begin; k < bar; ++k) num_ph += toks[k].text;
  for (std::size_t k = bar + 1; k < den_end; ++k) den_ph += toks[k].text;
  const std::string& bar_text = toks[bar].text;
  long fixed_den = den_ph.empty() ? std::strtol(bar_text.c_str() + 1, nullptr, 10) : 0;

  const bool whole_part = !int_ph.empty();
  double whole = whole_part ? std::floor(v) : 0;
  double frac = v - whole;
  long best_num = 0;
  long best_den = 1;
  if (fixed_den > 0) {
    best_den = fixed_den;
    best_num = std::lround(frac * static_cast<double>(fixed_den));
  } else {
    long max_den = 1;
    for (std::size_t i = 0; i < std::min<std::size_t>(den_ph.size(), 4); ++i) max_den *= 10;
    --max_den;
    double best_err = 2;
    for (long den = 1; den <= max_den; ++den) {
      long num = std::lround(frac * static_cast<double>(den));
      double err = std::fabs(frac - static_cast<double>(num) / static_cast<double>(den));
      if (err < best_err - 1e-12) best_err = err, best_num = num, best_den = den;
    }
  }
  if (best_num == best_den && whole_part) whole += 1, best_num = 0;
  if (!whole_part) best_num += static_cast<long>(whole) * best_den;
  const bool hide_fraction = whole_part && best_num == 0;

  std::string whole_digits = to_decimal(whole).integer_digits();
  if (hide_fraction && whole_digits.empty()) whole_digits.assign(1, '0');

  std::string out;
  if (minus) out += '-';
  bool whole_done = false;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    const Token& t = toks[k];
    if (k == num_begin) {
      if (hide_fraction) {
        // A whole number keeps the fraction's width so that columns line up.
        std::size_t width = bar_text.size();
        for (char ph : num_ph + den_ph) width += ph == '?' ? 1 : 0;
        out.append(width, ' ');
      } else {
        out += fill_right(num_ph, std::to_string(best_num));
        out += bar_text;
        if (fixed_den == 0) out += fill_left(den_ph, std::to_string(best_den));
      }
      k = den_end - 1;
    } else if (t.kind == Tok::Literal) {
      out += t.text;
    } else if (t.kind == Tok::Digit && !whole_done) {
      out += fill_right(int_ph, whole_digits);
      whole_done = true;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Dates and times

constexpr double kMaxSerial = 2958466.0;  // 10000-01-01, the first day not shown
constexpr std::string_view kHashes = "########";

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> kDayNamesCn = {"日", "一", "二", "三", "四", "五", "六"};

std::string padded(std::int64_t n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

// ---------------------------------------------------------------------------
// Chinese numerals ([DBNum1] 一二三, [DBNum2] 壹贰叁, [DBNum3] full-width digits)

constexpr std::array<std::string_view, 10> kCnDigits = {"〇", "一", "二", "三", "四",
                                                        "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 10> kCnCapital = {"零", "壹", "贰", "叁", "肆",
                                                         "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<std::string_view, 10> kFullWidth = {"０", "１", "２", "３", "４",
                                                         "５", "６", "７", "８", "９"};

// Each ASCII digit of `text` as its numeral.
std::string cn_digits(std::string_view text, int dbnum) {
  const auto& digits = dbnum == 2 ? kCnCapital : dbnum == 3 ? kFullWidth : kCnDigits;
  std::string out;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      out += digits[static_cast<std::size_t>(ch - '0')];
    } else {
      out += ch;
    }
  }
  return out;
}

// A whole number in words with its units: 105 一百零五, 12 十二, 20050 二万零五十.
std::string cn_units(std::uint64_t n, int dbnum) {
  if (dbnum == 3) return cn_digits(std::to_string(n), 3);
  const bool capital = dbnum == 2;
  const auto& digits = capital ? kCnCapital : kCnDigits;
  const std::array<std::string_view, 4> small = {"", capital ? "拾" : "十", capital ? "佰" : "百",
                                                 capital ? "仟" : "千"};
  const std::array<std::string_view, 4> groups = {"", "万", "亿", "万亿"};
  if (n == 0) return std::string(digits[0]);
  std::string out;
  bool zero_pending = false, started = false;
  std::string s = std::to_string(n);
  const std::size_t len = s.size();
  for (std::size_t i = 0; i < len; ++i) {
    int d = s[i] - '0';
    std::size_t place = len - 1 - i;  // power of ten
    std::size_t unit = place % 4, group = place / 4;
    if (d == 0) {
      zero_pending = started;
    } else {
      if (zero_pending) out += "零";
      zero_pending = false;
      // "十二" rather than "一十二" at the very start, as the plain numerals write it.
      if (!(d == 1 && unit == 1 && !started && !capital))
        out += digits[static_cast<std::size_t>(d)];
      out += small[unit];
      started = true;
    }
    if (unit == 0 && group > 0 && group < groups.size()) {
      // The group's name once it holds any digit.
      bool any = false;
      for (std::size_t k = i + 1 >= 4 ? i + 1 - 4 : 0; k <= i; ++k) any = any || s[k] != '0';
      if (any) out += groups[group];
    }
  }
  return out;
}

// `epoch` is the day count the date system adds: 0 from 1900, 1462 from 1904.
std::string render_date(const Section& sec, double serial, std::int64_t epoch) {
  if (!(serial >= 0 && serial < kMaxSerial)) return std::string(kHashes);
  const std::vector<Token>& toks = sec.tokens;

  // Fractions of a second shown ("ss.00") decide the unit the time is rounded to.
  int frac_digits = 0;
  bool twelve_hour = false;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    if (toks[k].kind == Tok::AmPm) twelve_hour = true;
    if (toks[k].kind != Tok::Point) continue;
    int n = 0;
    while (k + 1 + static_cast<std::size_t>(n) < toks.size() &&
           toks[k + 1 + static_cast<std::size_t>(n)].kind == Tok::Digit &&
           toks[k + 1 + static_cast<std::size_t>(n)].text == "0") {
      ++n;
    }
    frac_digits = std::max(frac_digits, std::min(n, 3));
  }
  std::int64_t per_second = 1;
  for (int i = 0; i < frac_digits; ++i) per_second *= 10;
  const std::int64_t per_day = 86400 * per_second;
  const auto units = static_cast<std::int64_t>(std::llround(serial * static_cast<double>(per_day)));
  const std::int64_t days = units / per_day;
  const std::int64_t in_day = units % per_day;
  const std::int64_t secs = in_day / per_second;
  const std::int64_t sub = in_day % per_second;
  const std::int64_t hour = secs / 3600;
  const std::int64_t minute = secs / 60 % 60;
  const std::int64_t second = secs % 60;
  const CivilDate date = date_from_serial(days + epoch);
  if (date.year > 9999) return std::string(kHashes);
  const auto weekday = static_cast<std::size_t>((days + epoch + 6) % 7);

  std::string out;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    const Token& t = toks[k];
    switch (t.kind) {
      case Tok::Literal:
        out += t.text;
        break;
      case Tok::Year: {
        std::string y = t.count <= 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
        out += sec.dbnum ? cn_digits(y, sec.dbnum) : y;
        break;
      }
      case Tok::Month:
        if (t.count <= 2) {
          out += sec.dbnum ? cn_units(static_cast<std::uint64_t>(date.month), sec.dbnum)
                           : padded(date.month, t.count);
        } else if (t.count == 5) {
          out += kMonthNames[static_cast<std::size_t>(date.month - 1)][0];
        } else {
          std::string_view name = kMonthNames[static_cast<std::size_t>(date.month - 1)];
          out += t.count == 3 ? name.substr(0, 3) : name;
        }
        break;
      case Tok::Day:
        if (t.count <= 2) {
          out += sec.dbnum ? cn_units(static_cast<std::uint64_t>(date.day), sec.dbnum)
                           : padded(date.day, t.count);
        } else {
          out += t.count == 3 ? kDayNames[weekday].substr(0, 3) : kDayNames[weekday];
        }
        break;
      case Tok::WeekdayCn:
        if (t.count >= 4) out += "星期";
        out += kDayNamesCn[weekday];
        break;
      case Tok::Hour: {
        std::int64_t h = hour;
        if (twelve_hour) h = (h % 12 == 0) ? 12 : h % 12;
        out += sec.dbnum ? cn_units(static_cast<std::uint64_t>(h), sec.dbnum)
                         : padded(h, std::min(t.count, 2));
        break;
      }
      case Tok::Minute:
        out += sec.dbnum ? cn_units(static_cast<std::uint64_t>(minute), sec.dbnum)
                         : padded(minute, std::min(t.count, 2));
        break;
      case Tok::Second:
        out += sec.dbnum ? cn_units(static_cast<std::uint64_t>(second), sec.dbnum)
                         : padded(second, std::min(t.count, 2));
        break;
      case Tok::ElapsedHour:
        out += padded(units / (3600 * per_second), t.count);
        break;
      case Tok::ElapsedMinute:
        out += padded(units / (60 * per_second), t.count);
        break;
      case Tok::ElapsedSecond:
        out += padded(units / per_second, t.count);
        break;
      case Tok::AmPm:
        out += hour < 12 ? t.text : t.text2;
        break;
      case Tok::Point: {
        out += '.';
        std::string digits = padded(sub, frac_digits);
        while (k + 1 < toks.size() && toks[k + 1].kind == Tok::Digit && toks[k + 1].text == "0") {
          ++k;
          if (!digits.empty()) {
            out += digits.front();
            digits.erase(0, 1);
          } else {
            out += '0';
          }
        }
        break;
      }
      case Tok::Digit:
        out += t.text;
        break;
      case Tok::Comma:
        out += ',';
        break;
      case Tok::Percent:
        out += '%';
        break;
      default:
        break;
    }
  }
  return out;
}

// General numbers in numerals: the whole part in words, decimals digit by digit.
std::string cn_general(double v, int dbnum) {
  std::string g = format_general(v);
  if (g.find_first_of("Ee") != std::string::npos) return cn_digits(g, dbnum);
  bool minus = !g.empty() && g[0] == '-';
  std::size_t point = g.find('.');
  std::string whole = g.substr(
      minus ? 1 : 0, point == std::string::npos ? std::string::npos : point - (minus ? 1 : 0));
  std::string out = minus ? "-" : "";
  out += cn_units(std::strtoull(whole.c_str(), nullptr, 10), dbnum);
  if (point != std::string::npos) out.append(".").append(cn_digits(g.substr(point + 1), dbnum));
  return out;
}

// ---------------------------------------------------------------------------
// Sections

bool condition_holds(const Section& s, double x) {
  switch (s.op) {
    case CondOp::Lt:
      return x < s.rhs;
    case CondOp::Le:
      return x <= s.rhs;
    case CondOp::Gt:
      return x > s.rhs;
    case CondOp::Ge:
      return x >= s.rhs;
    case CondOp::Eq:
      return x == s.rhs;
    case CondOp::Ne:
      return x != s.rhs;
    case CondOp::None:
      return true;
  }
  return true;
}

std::string render_section(const Section& sec, double x, bool signed_value, std::int64_t epoch) {
  // Without a sign of its own, a section shows negatives with a leading minus.
  double v = signed_value ? x : std::fabs(x);
  if (sec.has_general) {
    std::string out;
    for (const Token& t : sec.tokens) {
      if (t.kind == Tok::Literal) out += t.text;
      if (t.kind == Tok::General) out += sec.dbnum ? cn_general(v, sec.dbnum) : format_general(v);
    }
    return out;
  }
  if (sec.is_date) return render_date(sec, x, epoch);
  std::size_t bar = fraction_bar(sec);
  if (bar != std::string_view::npos) {
    std::string out = render_fraction(sec, std::fabs(v), v < 0, bar);
    return sec.dbnum ? cn_digits(out, sec.dbnum) : out;
  }
  std::string out = render_number(sec, std::fabs(v), v < 0);
  if (!sec.dbnum) return out;
  // A whole number in words; anything with decimals or grouping digit by digit.
  bool whole = out.find_first_not_of("-0123456789") == std::string::npos;
  if (whole && !out.empty() && out != "-") {
    bool minus = out[0] == '-';
    std::uint64_t n = std::strtoull(out.c_str() + (minus ? 1 : 0), nullptr, 10);
    if (n < 10000000000000000ULL) {
      std::string words = minus ? "-" : "";
      return words.append(cn_units(n, sec.dbnum));
    }
  }
  return cn_digits(out, sec.dbnum);
}

std::string render_number_value(const Format& f, double x, std::int64_t epoch) {
  const std::vector<Section>& secs = f.sections;
  if (secs.size() == 1 && secs[0].has_text_at) return format_general(x);
  if (!std::isfinite(x)) return format_general(x);
  const std::size_t numeric = std::min<std::size_t>(secs.size(), 3);
  bool conditional = secs[0].op != CondOp::None || (numeric > 1 && secs[1].op != CondOp::None);
  if (conditional) {
    // Explicit conditions: the first section whose condition holds, else the
    // first one without a condition; the value keeps its sign.
    for (std::size_t k = 0; k < numeric; ++k) {
      if (secs[k].op != CondOp::None ? condition_holds(secs[k], x) : true) {
        return render_section(secs[k], x, true, epoch);
      }
    }
    return std::string(kHashes);
  }
  if (numeric == 1 || x > 0 || (x == 0 && numeric == 2))
    return render_section(secs[0], x, true, epoch);
  if (x < 0) return render_section(secs[1], x, false, epoch);
  return render_section(secs[2], x, true, epoch);
}

std::string render_text_value(const Format& f, const std::string& text) {
  const std::vector<Section>& secs = f.sections;
  const Section* sec = nullptr;
  if (secs.size() >= 4) {
    sec = &secs[3];
  } else if (secs.back().has_text_at) {
    sec = &secs.back();
  }
  if (sec == nullptr) return text;
  std::string out;
  for (const Token& t : sec->tokens) {
    if (t.kind == Tok::Literal) out += t.text;
    if (t.kind == Tok::TextAt) out += text;
  }
  return out;
}

}  // namespace

bool is_general_format(std::string_view code) {
  return code.empty() || (code.size() == 7 && starts_with_ci(code, 0, "general")) ||
         code == "G/通用格式";
}

std::string format_value(const Value& v, std::string_view code, bool date1904) {
  switch (v.type()) {
    case Value::Type::Empty:
      return {};
    case Value::Type::Bool:
      return v.boolean_value() ? "TRUE" : "FALSE";
    case Value::Type::Error:
      return std::string(error_text(v.error_code()));
    case Value::Type::Text:
      if (is_general_format(code)) return v.text();
      return render_text_value(parsed(code), v.text());
    case Value::Type::Number:
      if (is_general_format(code)) return format_general(v.number());
      return render_number_value(parsed(code), v.number(), date1904 ? kEpoch1904 : 0);
  }
  return {};
}

std::string format_number(double x, std::string_view code, bool date1904) {
  // TEXT with an empty format code gives empty text, unlike a cell's empty code.
  if (code.empty()) return {};
  return format_value(Value(x), code, date1904);
}

}  // namespace engine
