#pragma once
// The criteria of COUNTIF, SUMIF and friends: 60, ">=60", "<>0", "=abc", "<>",
// "a*c", "~*" (case-insensitive; numeric text criteria match numbers).

#include <optional>
#include <string>

#include "engine/value.hpp"

namespace engine::formula {

class Criterion {
 public:
  explicit Criterion(const Value& criterion);
  bool matches(const Value& cell) const;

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
