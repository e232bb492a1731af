#pragma once
// The package layer of OOXML files: relationships between parts and the
// resolution of their targets.

#include <string>
#include <vector>

#include "fileio/zip_archive.hpp"

namespace fileio {

struct Relationship {
  std::string id;
  std::string type;    // last segment of the type URI: "worksheet", "sharedStrings", ...
  std::string target;  // resolved part name for internal targets, as written otherwise
  bool external = false;
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
std::string rels_part(const std::string& part);
// A relationship target relative to the part that holds it, as a part name.
// Throws FormatError when it climbs out of the package.
std::string resolve_target(const std::string& source_part, const std::string& target);
// The relationships of a part; none when it has no relationships part.
std::vector<Relationship> read_relationships(ZipReader& zip, const std::string& part);
const Relationship* find_relationship(const std::vector<Relationship>& rels,
                                      const std::string& id);

}  // namespace fileio
