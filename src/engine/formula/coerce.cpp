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

int compare_values(const Value& a, const Value& b) {
  // One comparison for formulas, criteria and lookups: the collation's (a blank takes
  // the other side's kind, numbers equal to 15 significant digits, text in pinyin order).
  int c = compare_for_formula(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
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
