#pragma once
// A sheet's hyperlinks, written straight into its part and relationships (the writing
// library writes a link only together with a new cell value).

#include <string>

#include "engine/sheet.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct HyperlinksXml {
  std::string element;        // <hyperlinks>...</hyperlinks>, empty for none
  std::string relationships;  // the external targets' <Relationship> elements
};
HyperlinksXml sheet_hyperlinks_xml(const engine::Sheet& s);

// Puts the links into the worksheet part where the format wants them (after the
// rules, before the print settings) and their targets into its relationships part.
void insert_hyperlinks(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                       const HyperlinksXml& links);

// Appends <Relationship> elements to a sheet's relationships part (made when missing).
void add_sheet_relationships(ZipWriter& zip, const std::string& sheet_part,
                             const std::string& relationships);

}  // namespace fileio
