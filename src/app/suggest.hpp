#pragma once
// The names closest to a mistyped one, for "did you mean" hints.

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Up to `limit` of `candidates` near `word`, closest first: a candidate that contains
// the word (or is contained in it) counts as near, otherwise an edit distance over
// characters (code points, ignoring ASCII case) of at most a third of the longer
// name, at least 1. Empty when none is near.
std::vector<std::string> closest_names(const std::string& word,
                                       const std::vector<std::string>& candidates,
                                       std::size_t limit = 3);

// "“甲”、“乙”或“丙”"; empty for no names.
std::string quoted_choices(const std::vector<std::string>& names);

// For a workbook file that does not exist: the sentence that says so and names the
// closest workbooks (.xlsx) of its folder; "" when the file exists.
std::string missing_workbook_text(const std::string& file);

}  // namespace app
