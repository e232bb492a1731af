#pragma once
// One key per student for matching records across exams: the class and the name,
// kept apart so that class "1" with name "23" never meets class "12" with name "3".

#include <string>

#include "host/value.hpp"

namespace tracking {

// The two cell texts, the class prefixed by its length in bytes.
std::string student_key(const host::Value& class_cell, const host::Value& name_cell);

}  // namespace tracking
