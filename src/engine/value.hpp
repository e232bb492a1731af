#pragma once
// A cell value as users see it: empty, number, text, boolean or error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace engine {

enum class ErrorCode : std::uint8_t {
  Null,   // #NULL!
  Div0,   // #DIV/0!
  Value,  // #VALUE!
  Ref,    // #REF!
  Name,   // #NAME?
  Num,    // #NUM!
  NA,     // #N/A
};

std::string_view error_text(ErrorCode code);
std::optional<ErrorCode> parse_error_text(std::string_view text);

struct Empty {
  bool operator==(const Empty&) const = default;
};

class Value {
 public:
  enum class Type : std::uint8_t { Empty, Number, Text, Bool, Error };

  Value() = default;
  Value(double number) : data_(number) {}                    // NOLINT(google-explicit-constructor)
  Value(int number) : data_(static_cast<double>(number)) {}  // NOLINT
  Value(std::string text) : data_(std::move(text)) {}        // NOLINT
  Value(const char* text) : data_(std::string(text)) {}      // NOLINT
  static Value boolean(bool b) {
    Value v;
    v.data_ = b;
    return v;
  }
  static Value error(ErrorCode code) {
    Value v;
    v.data_ = code;
    return v;
  }

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_empty() const { return type() == Type::Empty; }
  bool is_number() const { return type() == Type::Number; }
  bool is_text() const { return type() == Type::Text; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_error() const { return type() == Type::Error; }

  double number() const { return std::get<double>(data_); }
  const std::string& text() const { return std::get<std::string>(data_); }
  std::string take_text() && { return std::get<std::string>(std::move(data_)); }
  bool boolean_value() const { return std::get<bool>(data_); }
  ErrorCode error_code() const { return std::get<ErrorCode>(data_); }

  bool operator==(const Value&) const = default;

 private:
  std::variant<Empty, double, std::string, bool, ErrorCode> data_;
};

}  // namespace engine
