#pragma once
// The last check of a save: the file just written is a zip package whose every XML
// part parses, so a fault anywhere in the writers can never replace a good file
// with one that nothing opens.

#include <string>

namespace fileio {

// Throws SaveError naming the first part that does not parse.
void check_package(const std::string& path);

}  // namespace fileio
