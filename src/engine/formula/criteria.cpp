#include "engine/formula/criteria.hpp"

#include <algorithm>

#include "engine/formula/coerce.hpp"
#include "engine/formula/text_util.hpp"
#include "engine/number_text.hpp"

namespace engine::formula {

Criterion::Criterion(const Value& c) {
  switch (c.type()) {
    case Value::Type::Number:
      target_ = Target::Number;
      number_ = c.number();
      return;
    case Value::Type::Bool:
      target_ = Target::Bool;
      boolean_ = c.boolean_value();
      return;
    case Value::Type::Error:
      target_ = Target::Error;
      error_ = c.error_code();
      return;
    case Value::Type::Empty:
      target_ = Target::Blank;
      return;
    case Value::Type::Text:
      break;
  }
  std::string_view s = c.text();
  static constexpr std::pair<std::string_view, Cmp> kOps[] = {{"<=", Cmp::Le}, {">=", Cmp::Ge},
                                                              {"<>", Cmp::Ne}, {"<", Cmp::Lt},
                                                              {">", Cmp::Gt},  {"=", Cmp::Eq}};
  for (const auto& [text, cmp] : kOps) {
    if (s.substr(0, text.size()) == text) {
      cmp_ = cmp;
      s.remove_prefix(text.size());
      break;
    }
  }
  if (s.empty()) {
    target_ = Target::Blank;
  } else if (auto n = parse_number(s)) {
    target_ = Target::Number;
    number_ = *n;
  } else if (equal_ignore_case(s, "TRUE") || equal_ignore_case(s, "FALSE")) {
    target_ = Target::Bool;
    boolean_ = equal_ignore_case(s, "TRUE");
  } else if (auto e = parse_error_text(s)) {
    target_ = Target::Error;
    error_ = *e;
  } else {
    target_ = Target::Text;
    text_ = std::string(s);
    wildcards_ = (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne) && has_wildcards(text_);
  }
}

bool Criterion::compare(int c) const {
  switch (cmp_) {
    case Cmp::Eq:
      return c == 0;
    case Cmp::Ne:
      return c != 0;
    case Cmp::Lt:
      return c < 0;
    case Cmp::Gt:
      return c > 0;
    case Cmp::Le:
      return c <= 0;
    case Cmp::Ge:
      return c >= 0;
  }
  return false;
}

bool Criterion::orders_numbers() const {
  return target_ == Target::Number && cmp_ != Cmp::Eq && cmp_ != Cmp::Ne;
}

std::size_t Criterion::count_in_sorted(const std::vector<double>& sorted) const {
  const auto below = static_cast<std::size_t>(
      std::lower_bound(sorted.begin(), sorted.end(), number_) - sorted.begin());
  const auto upto = static_cast<std::size_t>(
      std::upper_bound(sorted.begin(), sorted.end(), number_) - sorted.begin());
  switch (cmp_) {
    case Cmp::Lt:
      return below;
    case Cmp::Le:
      return upto;
    case Cmp::Gt:
      return sorted.size() - upto;
    default:
      return sorted.size() - below;
  }
}

bool Criterion::matches(const Value& cell) const {
  // For '<>' a cell of another kind is "not equal" and so matches; for the
  // others it never matches.
  const bool other_kind = cmp_ == Cmp::Ne;
  switch (target_) {
    case Target::Blank: {
      bool blank = cell.is_empty() || (cell.is_text() && cell.text().empty());
      if (cmp_ == Cmp::Eq) return blank;
      if (cmp_ == Cmp::Ne) return !cell.is_empty();
      if (!cell.is_text()) return false;
      return compare(compare_values(cell, Value("")));
    }
    case Target::Number: {
      double x;
      if (cell.is_number()) {
        x = cell.number();
      } else if (cell.is_text() && (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne)) {
        auto n = parse_number(cell.text());
        if (!n) return other_kind;
        x = *n;
      } else {
        return other_kind;
      }
      return compare(x < number_ ? -1 : x > number_ ? 1 : 0);
    }
    case Target::Bool:
      if (!cell.is_bool()) return other_kind;
      return compare(static_cast<int>(cell.boolean_value()) - static_cast<int>(boolean_));
    case Target::Error:
      if (!cell.is_error()) return other_kind;
      return compare(cell.error_code() == error_ ? 0 : 1);
    case Target::Text:
      if (!cell.is_text()) return other_kind;
      if (wildcards_) return wildcard_match(text_, cell.text()) == (cmp_ == Cmp::Eq);
      if (cmp_ == Cmp::Eq || cmp_ == Cmp::Ne)
        return equal_ignore_case(text_, cell.text()) == (cmp_ == Cmp::Eq);
      return compare(compare_values(cell, Value(text_)));
  }
  return false;
}

}  // namespace engine::formula
