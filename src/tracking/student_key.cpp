#include "tracking/student_key.hpp"

namespace tracking {

std::string student_key(const host::Value& class_cell, const host::Value& name_cell) {
  const std::string cls = class_cell.as_text();
  std::string key = std::to_string(cls.size());
  key += ':';
  key += cls;
  key += name_cell.as_text();
  return key;
}

}  // namespace tracking
