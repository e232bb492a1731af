#pragma once
// The interactive terminal session: the installed menus, running items, message
// boxes and questions, and the question whether to save at the end.

#include <iosfwd>
#include <string>

#include "host/ports.hpp"

namespace app {

int run_shell(const std::string& file, const host::Settings& settings);
// The same with explicit streams (tests drive it through a pipe).
int run_shell(const std::string& file, const host::Settings& settings, std::istream& in,
              std::ostream& out, bool colour);

}  // namespace app
