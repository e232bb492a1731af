#include "engine/collation.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "cell_text/number_text.hpp"

namespace engine {

namespace {

// Collators are not safe to share between threads for writing, and creating one
// costs far more than a comparison, so each thread builds its pair once.
struct Collators {
  std::unique_ptr<icu::Collator> folded;  // case-insensitive: secondary strength
  std::unique_ptr<icu::Collator> cased;   // case-sensitive: tertiary, lower case first
  std::unique_ptr<icu::Collator> plain;   // formulas: case-insensitive, digits one by one
};

std::unique_ptr<icu::Collator> make_collator(bool match_case, bool numeric = true) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("zh"), status));
  if (U_FAILURE(status) || !c) throw std::runtime_error("无法创建中文排序规则");
  c->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
  c->setAttribute(UCOL_STRENGTH, match_case ? UCOL_TERTIARY : UCOL_SECONDARY, status);
  if (match_case) c->setAttribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, status);
  // The Chinese tailoring puts Han first; users expect Latin names before Chinese ones.
  const int32_t scripts[] = {USCRIPT_LATIN, USCRIPT_HAN};
  c->setReorderCodes(scripts, 2, status);
  if (U_FAILURE(status)) throw std::runtime_error("无法设置中文排序规则");
  return c;
}

Collators& collators() {
  thread_local Collators c{make_collator(false), make_collator(true), make_collator(false, false)};
  return c;
}

icu::Collator& collator(bool match_case) {
  Collators& c = collators();
  return match_case ? *c.cased : *c.folded;
}

bool is_ascii(std::string_view s) {
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

// Case-folded UTF-8: the tie-break between texts the collator finds equal, so that
// only texts equal ignoring case compare equal without match_case.
std::string fold_case(std::string_view s) {
  if (is_ascii(s)) {
    std::string out(s);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), s.size()));
  u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

int sign_of(int r) {
  return (r > 0) - (r < 0);
}

int compare_bytes(std::string_view a, std::string_view b) {
  return sign_of(a.compare(b));
}

int compare_numbers(double a, double b) {
  return (a > b) - (a < b);
}

// Sort ranks across types; blanks go after everything so the order stays total.
int type_rank(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number:
      return 0;
    case Value::Type::Text:
      return 1;
    case Value::Type::Bool:
      return 2;
    case Value::Type::Error:
      return 3;
    case Value::Type::Empty:
      return 4;
  }
  return 4;
}

int compare_with(icu::Collator& c, std::string_view a, std::string_view b, bool match_case) {
  if (a == b) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = c.compareUTF8(icu::StringPiece(a.data(), a.size()),
                                     icu::StringPiece(b.data(), b.size()), status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  if (match_case) return compare_bytes(a, b);
  return compare_bytes(fold_case(a), fold_case(b));
}

int compare_same_type(const Value& a, const Value& b, bool match_case) {
  switch (a.type()) {
    case Value::Type::Number:
      return compare_numbers(a.number(), b.number());
    case Value::Type::Text:
      return compare_text(a.text(), b.text(), match_case);
    case Value::Type::Bool:
      return static_cast<int>(a.boolean_value()) - static_cast<int>(b.boolean_value());
    case Value::Type::Error:
      return sign_of(static_cast<int>(a.error_code()) - static_cast<int>(b.error_code()));
    case Value::Type::Empty:
      return 0;
  }
  return 0;
}

// Formulas see numbers as shown to 15 significant digits, so 0.1+0.2 equals 0.3.
int compare_numbers_for_formula(double a, double b) {
  if (a == b) return 0;
  if (cell_text::scientific_digits(a).view() == cell_text::scientific_digits(b).view()) return 0;
  return compare_numbers(a, b);
}

// A blank in a formula comparison takes the other side's type: 0, "" or FALSE.
Value blank_as(const Value& other) {
  switch (other.type()) {
    case Value::Type::Number:
      return Value(0.0);
    case Value::Type::Text:
      return Value(std::string());
    case Value::Type::Bool:
      return Value::boolean(false);
    case Value::Type::Error:
    case Value::Type::Empty:
      break;
  }
  return Value();
}

}  // namespace

int compare_text(std::string_view a, std::string_view b, bool match_case) {
  return compare_with(collator(match_case), a, b, match_case);
}

int compare_text_for_formula(std::string_view a, std::string_view b) {
  return compare_with(*collators().plain, a, b, false);
}

std::string sort_key(std::string_view text, bool match_case) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  icu::Collator& c = collator(match_case);
  std::string key(64, '\0');
  int32_t n =
      c.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = c.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  // The key ends with its 0 terminator and holds no other 0 byte, so the tie-break
  // appended after it only decides between texts with identical collation keys.
  key.resize(static_cast<std::size_t>(n));
  if (match_case) {
    key.append(text);
  } else {
    key.append(fold_case(text));
  }
  return key;
}

int compare_sort_keys(const SortKeyValue& a, const SortKeyValue& b) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.rank == 1) {
    int c = a.text_key.compare(b.text_key);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (a.number != b.number) return a.number < b.number ? -1 : 1;
  return 0;
}

int compare_for_sort(const Value& a, const Value& b, bool match_case) {
  int ra = type_rank(a);
  int rb = type_rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  return compare_same_type(a, b, match_case);
}

int compare_for_formula(const Value& a, const Value& b) {
  if (a.is_empty() != b.is_empty() && !a.is_error() && !b.is_error()) {
    return a.is_empty() ? compare_for_formula(blank_as(b), b) : compare_for_formula(a, blank_as(a));
  }
  if (a.is_number() && b.is_number()) return compare_numbers_for_formula(a.number(), b.number());
  if (a.is_text() && b.is_text()) return compare_text_for_formula(a.text(), b.text());
  return compare_for_sort(a, b, false);
}

}  // namespace engine
