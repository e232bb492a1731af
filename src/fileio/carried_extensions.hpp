#pragma once
// Entries of a part's extension list (the <ext> elements of the root's own <extLst>)
// that the model does not hold: taken as written, with the namespace declarations of
// their root they rely on, and put back into the part the writer makes.

#include <string>
#include <string_view>
#include <vector>

namespace fileio {

struct ExtensionEntry {
  std::string uri;
  std::string xml;  // the <ext> element, declaring every namespace its root declared
};

// Whether the model reads the sheet extension entry of this uri (conditional formats,
// sparklines, validations naming other sheets), or the code of the objects it links to
// tells of it (slicers and timelines, reported with their relationships).
bool read_sheet_extension(std::string_view uri);
// The entries of the sheet part `sheet_xml` with these uris, kept; `lost` when one
// is not found or names relationships.
std::vector<std::string> kept_sheet_extensions(std::string_view sheet_xml,
                                               const std::vector<std::string>& uris, bool& lost);
// The entries of the root's own extension list (its last child) in `part_xml`, in order;
// none when it has no list (or one under a prefix).
std::vector<ExtensionEntry> extension_entries(std::string_view part_xml);
// Whether the entry names relationships of its part (an r:id): those ids are not the
// ones the written part has, so the entry cannot be carried as it is.
bool names_relationships(std::string_view ext_xml);
// Adds `entries` (<ext> elements) to the root's extension list, made as its last child
// when it has none; false when the part has no closing root.
bool insert_extensions(std::string& part_xml, const std::string& entries);

}  // namespace fileio
