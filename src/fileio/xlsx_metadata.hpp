#pragma once
// The cell metadata part of newer files (xl/metadata.xml): which cell metadata
// indexes (a cell's `cm`) mark a dynamic array formula, one whose result spills.

#include <cstdint>
#include <set>
#include <string>

#include "fileio/zip_archive.hpp"

namespace fileio {

// The `cm` values of `part` that mean a dynamic array; empty when the part holds
// none. Throws FormatError when the part is broken.
std::set<std::uint32_t> read_dynamic_array_indexes(ZipReader& zip, const std::string& part);

}  // namespace fileio
