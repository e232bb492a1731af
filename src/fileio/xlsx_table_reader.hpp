#pragma once
// Table parts of a worksheet, read into the sheet's tables.

#include <string>
#include <vector>

#include "engine/sheet.hpp"
#include "fileio/package.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// Reads the tables the sheet part names by `rids` (its <tablePart> elements). A table
// part that is missing or broken is noted in `unkept` (the save then asks first).
void read_tables(ZipReader& zip, const std::vector<Relationship>& rels,
                 const std::vector<std::string>& rids, engine::Sheet& s,
                 std::vector<std::string>& unkept);

// One table part, for tests and the reader above; throws FormatError when it is broken.
engine::Table parse_table_part(const std::string& xml, const std::string& part);

}  // namespace fileio
