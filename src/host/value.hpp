#pragma once
// Values the commands exchange with the host: a cell value, and the small Variant
// of late-bound calls.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace host {

struct Empty {
  bool operator==(const Empty&) const = default;
};
struct ErrorValue {
  std::string text;  // "#DIV/0!", "#N/A", ...
  bool operator==(const ErrorValue&) const = default;
};

// A cell's value: empty, number, text, boolean or error.
class Value {
 public:
  Value() = default;
  Value(double n) : v_(n) {}                    // NOLINT(google-explicit-constructor)
  Value(int n) : v_(static_cast<double>(n)) {}  // NOLINT
  Value(std::string s) : v_(std::move(s)) {}    // NOLINT
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT
  static Value boolean(bool b) {
    Value v;
    v.v_ = b;
    return v;
  }
  static Value error(std::string text) {
    Value v;
    v.v_ = ErrorValue{std::move(text)};
    return v;
  }

  bool is_empty() const { return std::holds_alternative<Empty>(v_); }
  bool is_number() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_error() const { return std::holds_alternative<ErrorValue>(v_); }
  double number() const { return std::get<double>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }
  bool boolean_value() const { return std::get<bool>(v_); }
  const std::string& error_text() const { return std::get<ErrorValue>(v_).text; }

  // The system's empty-cell rule for list scans: blank, or the number 0.
  bool is_empty_cell() const { return is_empty() || (is_number() && number() == 0); }
  // The text a spreadsheet gives for the value as a string (numbers in General form).
  std::string as_text() const;
  // A number when the value is one or text that reads as one; 0 for blank.
  double as_number() const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<Empty, double, std::string, bool, ErrorValue> v_;
};

// A rectangle of values, row-major.
struct Grid {
  std::int32_t rows = 0;
  std::int32_t cols = 0;
  std::vector<Value> cells;
  const Value& at(std::int32_t r, std::int32_t c) const {
    return cells[static_cast<std::size_t>(r) * cols + c];
  }
  Value& at(std::int32_t r, std::int32_t c) {
    return cells[static_cast<std::size_t>(r) * cols + c];
  }
};

// Late-bound call arguments and results: empty, 16-bit integer, long, double,
// boolean, text.
class Variant {
 public:
  Variant() = default;
  Variant(std::int16_t i) : v_(i) {}              // NOLINT(google-explicit-constructor)
  Variant(std::int32_t l) : v_(l) {}              // NOLINT
  Variant(double d) : v_(d) {}                    // NOLINT
  Variant(bool b) : v_(b) {}                      // NOLINT
  Variant(std::string s) : v_(std::move(s)) {}    // NOLINT
  Variant(const char* s) : v_(std::string(s)) {}  // NOLINT

  bool is_empty() const { return std::holds_alternative<Empty>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  // Conversions as late-bound calls make them; HostError when impossible.
  std::int16_t to_int16() const;
  std::int32_t to_int32() const;
  double to_double() const;
  std::string to_text() const;
  std::string type_name() const;

  bool operator==(const Variant&) const = default;

 private:
  std::variant<Empty, std::int16_t, std::int32_t, double, bool, std::string> v_;
};

}  // namespace host
