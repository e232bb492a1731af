#include "host/value.hpp"

#include <cmath>
#include <limits>

#include "cell_text/number_text.hpp"
#include "host/error.hpp"

namespace host {

std::string Value::as_text() const {
  if (is_number()) return cell_text::format_general(number());
  if (is_text()) return text();
  if (is_bool()) return boolean_value() ? "TRUE" : "FALSE";
  if (is_error()) return error_text();
  return "";
}

double Value::as_number() const {
  if (is_number()) return number();
  if (is_bool()) return boolean_value() ? 1 : 0;
  if (is_text()) {
    if (auto n = cell_text::parse_number(text())) return *n;
  }
  return 0;
}

namespace {
[[noreturn]] void mismatch(const std::string& from, const char* to) {
  throw HostError("类型不匹配：无法将 " + from + " 转换为 " + to);
}
}  // namespace

std::string Variant::type_name() const {
  switch (v_.index()) {
    case 0:
      return "Empty";
    case 1:
      return "Integer";
    case 2:
      return "Long";
    case 3:
      return "Double";
    case 4:
      return "Boolean";
    default:
      return "String";
  }
}

double Variant::to_double() const {
  switch (v_.index()) {
    case 0:
      return 0;
    case 1:
      return std::get<std::int16_t>(v_);
    case 2:
      return std::get<std::int32_t>(v_);
    case 3:
      return std::get<double>(v_);
    case 4:
      return std::get<bool>(v_) ? -1 : 0;
    default:
      if (auto n = cell_text::parse_number(std::get<std::string>(v_))) return *n;
      mismatch("String", "Double");
  }
}

std::int32_t Variant::to_int32() const {
  double d = to_double();
  // Late-bound conversions round half to even, as the platform does.
  double r = std::nearbyint(d);
  if (!(r >= std::numeric_limits<std::int32_t>::min() &&
        r <= std::numeric_limits<std::int32_t>::max())) {
    throw HostError("溢出：数值超出长整型范围");
  }
  return static_cast<std::int32_t>(r);
}

std::int16_t Variant::to_int16() const {
  std::int32_t l = to_int32();
  if (l < -32768 || l > 32767) throw HostError("溢出：数值超出整型范围（-32768 到 32767）");
  return static_cast<std::int16_t>(l);
}

std::string Variant::to_text() const {
  switch (v_.index()) {
    case 0:
      return "";
    case 1:
      return std::to_string(std::get<std::int16_t>(v_));
    case 2:
      return std::to_string(std::get<std::int32_t>(v_));
    case 3:
      return cell_text::format_general(std::get<double>(v_));
    case 4:
      return std::get<bool>(v_) ? "True" : "False";
    default:
      return std::get<std::string>(v_);
  }
}

}  // namespace host
