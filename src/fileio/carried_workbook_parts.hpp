#pragma once
// The workbook's external links, data connections and custom XML: read as the parts
// the file holds and written back beside what the library writes (which has none of
// them, so they keep their names).

#include <string>
#include <vector>

#include "engine/carried_part.hpp"
#include "fileio/package.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// `external_references`: the relationship ids the workbook's <externalReferences> lists.
// What cannot be kept (a part missing or not parsing) is named in `lost`, in users' words.
engine::WorkbookParts read_workbook_parts(ZipReader& zip, const std::vector<Relationship>& wb_rels,
                                          const std::vector<std::string>& external_references,
                                          std::vector<std::string>& lost);
// The package's own parts a consumer keeps (custom document properties, the thumbnail,
// add-ins' task panes) into `out`; parts of other relationships it has are named in
// `lost`.
void read_package_parts(ZipReader& zip, engine::WorkbookParts& out, std::vector<std::string>& lost);
// The entries of the workbook part's and the styles part's extension lists into `out`.
void read_extension_lists(ZipReader& zip, const std::string& workbook_part,
                          const std::string& styles_part, engine::WorkbookParts& out,
                          std::vector<std::string>& lost);
// The theme part `part` as written into `out`, when it is one and relates to nothing
// (a theme with pictures of its own is named in `lost`).
void read_theme_part(ZipReader& zip, const std::string& part, engine::WorkbookParts& out,
                     std::vector<std::string>& lost);
// `workbook_xml` and `types` are the workbook and content types parts (the caller
// stores both).
void insert_workbook_parts(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                           const engine::WorkbookParts& parts);
// The styles part's extension entries, into the part the library wrote.
void insert_styles_extensions(ZipWriter& zip, const engine::WorkbookParts& parts);
// The file's theme in place of the library's default one.
void insert_theme(ZipWriter& zip, const engine::WorkbookParts& parts);

}  // namespace fileio
