#pragma once
// A sheet's tables, written as table parts with their relationships and content types
// (the writing library writes tables only from its own model).

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/workbook.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// Part numbers and ids of the tables of one save: a table keeps its id unless an
// earlier one took it; parts are numbered from 1 across the workbook.
class TableNumbering {
 public:
  explicit TableNumbering(const engine::Workbook& wb);
  std::uint32_t id_for(std::uint32_t wanted);
  int next_part() { return ++parts_; }
  int next_query_part() { return ++query_parts_; }

 private:
  std::set<std::uint32_t> used_;
  std::uint32_t next_free_ = 1;
  int parts_ = 0;
  int query_parts_ = 0;
};

struct TablesXml {
  std::vector<std::pair<std::string, std::string>> parts;  // (part name, XML)
  std::string element;                                     // <tableParts>, empty for none
  std::string relationships;                               // the sheet's <Relationship>s
  // The query tables of tables a data query fills (part name, XML), and the
  // relationship naming each (table part name, <Relationship>).
  std::vector<std::pair<std::string, std::string>> query_parts, table_relationships;
};
TablesXml sheet_tables_xml(const engine::Sheet& s, TableNumbering& numbering);

// Adds the parts, the sheet's <tableParts> (last but its extensions), its
// relationships and the parts' content types (into `types`, [Content_Types].xml).
void insert_tables(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                   std::string& types, const TablesXml& tables);

}  // namespace fileio
