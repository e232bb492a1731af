#include "engine/formula/coerce.hpp"

#include <cmath>

#include "engine/collation.hpp"
#include "engine/number_text.hpp"

namespace engine::formula {

Result<double> to_number(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty:
      return 0.0;
    case Value::Type::Number:
      return v.number();
    case Value::Type::Bool:
      return v.boolean_value() ? 1.0 : 0.0;
    case Value::Type::Text:
      if (auto n = parse_number(v.text())) return *n;
      return ErrorCode::Value;
    case Value::Type::Error:
      return v.error_code();
  }
  return ErrorCode::Value;
}

Result<std::string> to_text(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty:
      return std::string();
    case Value::Type::Number:
      return format_general(v.number());
    case Value::Type::Bool:
      return std::string(v.boolean_value() ? "TRUE" : "FALSE");
    case Value::Type::Text:
      return v.text();
    case Value::Type::Error:
      return v.error_code();
  }
  return ErrorCode::Value;
}

namespace {
bool ascii_iequal(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return i == a.size() && !b[i];
}
}  // namespace

Result<bool> to_bool(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty:
      return false;
    case Value::Type::Number:
      return v.number() != 0;
    case Value::Type::Bool:
      return v.boolean_value();
    case Value::Type::Text:
      if (ascii_iequal(v.text(), "TRUE")) return true;
      if (ascii_iequal(v.text(), "FALSE")) return false;
      return ErrorCode::Value;
    case Value::Type::Error:
      return v.error_code();
  }
  return ErrorCode::Value;
}

namespace {
int rank_of(Value::Type t) {
  switch (t) {
    case Value::Type::Number:
      return 0;
    case Value::Type::Text:
      return 1;
    case Value::Type::Bool:
      return 2;
    default:
      return 3;
  }
}
}  // namespace

int compare_values(const Value& a_in, const Value& b_in) {
  // A blank takes the kind of the other side.
  auto blank_like = [](const Value& other) {
    switch (other.type()) {
      case Value::Type::Text:
        return Value("");
      case Value::Type::Bool:
        return Value::boolean(false);
      default:
        return Value(0.0);
    }
  };
  const Value a = a_in.is_empty() ? blank_like(b_in) : a_in;
  const Value b = b_in.is_empty() ? blank_like(a) : b_in;
  int ra = rank_of(a.type()), rb = rank_of(b.type());
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.type()) {
    case Value::Type::Number:
      return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    case Value::Type::Bool:
      return static_cast<int>(a.boolean_value()) - static_cast<int>(b.boolean_value());
    case Value::Type::Text: {
      int c = compare_for_formula(a, b);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

Value number_value(double x) {
  if (!std::isfinite(x)) return Value::error(ErrorCode::Num);
  if (x == 0) return Value(0.0);
  return Value(x);
}

Value bool_value(bool b) {
  return Value::boolean(b);
}

}  // namespace engine::formula
