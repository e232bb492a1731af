#pragma once
// What a sheet or the workbook relates to that no code of this program reads or
// carries: named so that the save asks before it goes.

#include <string>
#include <vector>

#include "fileio/package.hpp"

namespace fileio {

// In users' words, one for each such relationship.
std::vector<std::string> unread_sheet_relationships(const std::vector<Relationship>& rels);
std::vector<std::string> unread_workbook_relationships(const std::vector<Relationship>& rels);

}  // namespace fileio
