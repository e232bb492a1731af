#pragma once
// The query table part of a table that a data query fills (a table of type
// "queryTable"): kept as read, its fields kept in step with the table's columns.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/table.hpp"

namespace fileio {

struct QueryTableXml {
  std::string xml;                       // the part to write
  std::vector<std::uint32_t> field_ids;  // the field of each column of the table
};

// `xml` (a query table part as read) with its fields following `columns`: a column
// it had keeps its field, a column added since gets a field of its own that the
// query does not fill, and the field of a column deleted since goes and is listed as
// deleted, so that a refresh does not bring the column back, as spreadsheets keep it.
QueryTableXml query_table_in_step(const std::string& xml,
                                  const std::vector<engine::TableColumn>& columns);

}  // namespace fileio
