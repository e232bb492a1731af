#pragma once
// Conversions between value kinds with spreadsheet rules, and comparison of
// values of mixed kinds.

#include <optional>
#include <string>

#include "engine/value.hpp"

namespace engine::formula {

template <class T>
struct Result {
  T value{};
  std::optional<ErrorCode> error;
  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  Result(ErrorCode e) : error(e) {}     // NOLINT
  explicit operator bool() const { return !error; }
};

// Blank is 0, booleans 1/0, text must read as a number.
Result<double> to_number(const Value& v);
// Blank is "", numbers in General form, booleans TRUE/FALSE.
Result<std::string> to_text(const Value& v);
// Numbers are true when non-zero; text must be TRUE or FALSE.
Result<bool> to_bool(const Value& v);
// Orders two non-error values: numbers < text < booleans; blank acts as 0, "" or FALSE
// according to the other side. <0, 0, >0.
int compare_values(const Value& a, const Value& b);
// A computed number as a cell value: -0 shows as 0, infinities and NaN are #NUM!.
Value number_value(double x);
Value bool_value(bool b);

}  // namespace engine::formula
