#pragma once
// Builds small xlsx packages by hand, the way other programs lay them out, so
// tests can show a reader fault with a few lines of XML.

#include <string>
#include <utility>
#include <vector>

struct PackageSheet {
  std::string name;
  std::string xml;                                        // the worksheet part, whole
  std::string state;                                      // "", "hidden", "veryHidden"
  std::vector<std::pair<std::string, std::string>> rels;  // (type suffix, target) rId1..
};

struct PackageSpec {
  std::vector<PackageSheet> sheets;
  std::string shared_strings;  // sst part, "" for none
  std::string styles;          // styles part, "" for none
  std::string workbook_extra;  // inserted after </sheets> (definedNames ...)
  std::string book_views;      // inserted before <sheets>
  std::vector<std::pair<std::string, std::string>> extra_parts;  // (name, data)
  std::vector<std::pair<std::string, std::string>> extra_workbook_rels;
};

// The entries of the package, in order.
std::vector<std::pair<std::string, std::string>> package_entries(const PackageSpec& spec);
std::string make_package(const PackageSpec& spec);
// The package with the first `from` of each entry replaced by `to`.
std::string patched_package(const PackageSpec& spec, const std::string& from,
                            const std::string& to);
// A relationships part with (type suffix, target) as rId1, rId2, ...
std::string relationships_xml(const std::vector<std::pair<std::string, std::string>>& list);
// A cell holding `text` as an inline string, as some writers store text.
std::string text_cell(const std::string& ref, const std::string& text);
// A worksheet part around the given sheetData rows (and anything after sheetData).
std::string sheet_xml(const std::string& rows, const std::string& after = "",
                      const std::string& before = "");
