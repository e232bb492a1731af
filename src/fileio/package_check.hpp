#pragma once
// The last check of a save: the file just written is a zip package whose every XML
// part parses, so a fault anywhere in the writers can never replace a good file
// with one that nothing opens.

#include <string>
#include <vector>

namespace fileio {

// Throws SaveError naming the first part that does not parse.
void check_package(const std::string& path);
// The same for a package the writer library made and this system then amended: the
// package opens and holds its content types, and the parts `amended` (ours) parse;
// the library's own parts are trusted as it wrote them.
void check_amended_package(const std::string& path, const std::vector<std::string>& amended);

}  // namespace fileio
