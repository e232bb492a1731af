#pragma once
// Pivot tables and their caches, carried as the file's parts: a cache's source range
// and a table's place follow the cells; a cache is marked to be refreshed when the
// file opens, since the cells it summarised may have changed.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/workbook.hpp"
#include "fileio/package.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// `listed`: (cache id, relationship id) as the workbook's <pivotCaches> lists them.
// Caches whose definition is missing or unreadable are left out.
std::vector<engine::PivotCache> read_pivot_caches(
    ZipReader& zip, const std::vector<Relationship>& wb_rels,
    const std::vector<std::pair<std::string, std::string>>& listed,
    const engine::formula::SheetNames& names);
// A sheet's pivot table; nullopt when it draws on no cache of `caches`.
std::optional<engine::CarriedPivotTable> read_pivot_table(
    ZipReader& zip, const std::string& part, const std::vector<engine::PivotCache>& caches);

struct PivotsXml {
  std::vector<engine::CarriedPart> parts;  // caches, their records, the tables, ready
  std::vector<std::pair<std::size_t, std::string>> tables;  // (sheet number, table part)
  std::vector<std::pair<std::string, std::string>> caches;  // (cache id, definition part)
  bool empty() const { return tables.empty(); }
};
// The caches some table of `wb` draws on, and its tables named for their sheets.
PivotsXml pivots_xml(const engine::Workbook& wb);
// `workbook_xml` and `types` are the workbook and content types parts (the caller
// stores both).
void insert_pivots(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                   const PivotsXml& pivots);

}  // namespace fileio
