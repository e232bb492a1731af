#pragma once
// The criteria of COUNTIF, SUMIF and friends: 60, ">=60", "<>0", "=abc", "<>",
// "a*c", "~*" (case-insensitive; numeric text criteria match numbers).

#include <optional>
#include <string>
#include <vector>

#include "engine/value.hpp"

namespace engine::formula {

class Criterion {
 public:
  explicit Criterion(const Value& criterion);
  bool matches(const Value& cell) const;
  // Whether only numbers can match, compared by order: ">=60", "<5" (text, booleans,
  // errors and blanks never match those).
  bool orders_numbers() const;
  // For such a criterion: how many of `sorted` (numbers, ascending) match.
  std::size_t count_in_sorted(const std::vector<double>& sorted) const;

 private:
  enum class Cmp { Eq, Ne, Lt, Gt, Le, Ge };
  enum class Target { Number, Text, Bool, Error, Blank };
  bool compare(int c) const;

  Cmp cmp_ = Cmp::Eq;
  Target target_ = Target::Blank;
  double number_ = 0;
  bool boolean_ = false;
  ErrorCode error_ = ErrorCode::NA;
  std::string text_;
  bool wildcards_ = false;
};

}  // namespace engine::formula
