#include "fileio/xlsx_table_writer.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/table.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_links_writer.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xlsx_query_table.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr const char* kTableType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr const char* kTableContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";
constexpr const char* kQueryTableType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/queryTable";
constexpr const char* kQueryTableContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml";

void attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += xml_escape(value);
  out += '"';
}

void attributes(std::string& out, const engine::XmlAttributes& attrs) {
  for (const auto& [name, value] : attrs) attribute(out, name, value);
}

void formula_element(std::string& out, std::string_view tag, const std::string& text, bool array) {
  if (text.empty()) return;
  out += '<';
  out += tag;
  if (array) out += " array=\"1\"";
  out += '>';
  out += xml_escape(text);
  out += "</";
  out += tag;
  out += '>';
}

// `query_fields`: the query's field of each column, for a table a query fills.
std::string table_xml(const engine::Sheet& s, const engine::Table& t, std::uint32_t id,
                      const std::vector<std::uint32_t>& query_fields) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<table "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  out += t.namespaces;
  attribute(out, "id", std::to_string(id));
  attribute(out, "name", t.name);
  attribute(out, "displayName", t.display_name);
  attribute(out, "ref", engine::a1_name(t.ref));
  if (t.header_rows == 0) out += " headerRowCount=\"0\"";
  if (t.totals_rows > 0) out += " totalsRowCount=\"1\"";
  if (t.totals_shown) attribute(out, "totalsRowShown", *t.totals_shown ? "1" : "0");
  attributes(out, t.attributes);
  out += '>';
  if (t.autofilter && t.header_rows > 0) {
    engine::Rect range = t.ref;
    range.bottom -= t.totals_rows;
    out.append("<autoFilter ref=\"").append(engine::a1_name(range)).append("\"");
    out += t.autofilter->empty() ? "/>" : ">" + *t.autofilter + "</autoFilter>";
  }
  out += t.sort_state;
  out.append("<tableColumns count=\"").append(std::to_string(t.columns.size())).append("\">");
  const auto names = engine::table_column_names(s, t);
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    const engine::TableColumn& c = t.columns[k];
    out += "<tableColumn";
    attribute(out, "id", std::to_string(c.id ? c.id : k + 1));
    attribute(out, "name", names[k]);
    if (!c.totals_function.empty()) attribute(out, "totalsRowFunction", c.totals_function);
    if (!c.totals_label.empty()) attribute(out, "totalsRowLabel", c.totals_label);
    for (const auto& [name, value] : c.attributes)
      if (query_fields.empty() || name != "queryTableFieldId") attribute(out, name, value);
    if (!query_fields.empty()) attribute(out, "queryTableFieldId", std::to_string(query_fields[k]));
    out += '>';
    formula_element(out, "calculatedColumnFormula", c.calculated_formula, c.calculated_array);
    formula_element(out, "totalsRowFormula", c.totals_formula, c.totals_array);
    out += "</tableColumn>";
  }
  out += "</tableColumns>";
  out += t.style;
  out += t.extensions;
  out += "</table>";
  return out;
}

}  // namespace

TableNumbering::TableNumbering(const engine::Workbook& wb) {
  for (std::size_t i = 0; i < wb.sheet_count(); ++i)
    for (const engine::Table& t : wb.sheet(i).tables) next_free_ = std::max(next_free_, t.id + 1);
}

std::uint32_t TableNumbering::id_for(std::uint32_t wanted) {
  std::uint32_t id = wanted > 0 && !used_.count(wanted) ? wanted : next_free_++;
  used_.insert(id);
  return id;
}

TablesXml sheet_tables_xml(const engine::Sheet& s, TableNumbering& numbering) {
  TablesXml out;
  if (s.tables.empty()) return out;
  out.element = fmt::format("<tableParts count=\"{}\">", s.tables.size());
  int n = 0;
  for (const engine::Table& t : s.tables) {
    const std::string number = std::to_string(numbering.next_part());
    const std::string rid = fmt::format("rIdTable{}", ++n);
    QueryTableXml query;
    if (!t.query_table.empty()) {
      query = query_table_in_step(t.query_table, t.columns);
      const std::string q = std::to_string(numbering.next_query_part());
      out.query_parts.emplace_back("xl/queryTables/queryTable" + q + ".xml", query.xml);
      out.table_relationships.emplace_back(
          "xl/tables/table" + number + ".xml",
          fmt::format("<Relationship Id=\"rId1\" Type=\"{}\" "
                      "Target=\"../queryTables/queryTable{}.xml\"/>",
                      kQueryTableType, q));
    }
    out.parts.emplace_back("xl/tables/table" + number + ".xml",
                           table_xml(s, t, numbering.id_for(t.id), query.field_ids));
    out.element += "<tablePart r:id=\"" + rid + "\"/>";
    out.relationships += "<Relationship Id=\"" + rid + "\" Type=\"" + kTableType +
                         "\" Target=\"../tables/table" + number + ".xml\"/>";
  }
  out.element += "</tableParts>";
  return out;
}

void insert_tables(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                   std::string& types, const TablesXml& tables) {
  if (tables.element.empty()) return;
  const std::size_t at = sheet_tail(sheet_xml);
  if (at == std::string::npos) throw SaveError("无法写入表格");
  sheet_xml.insert(at, tables.element);
  for (const auto& [name, xml] : tables.parts) {
    zip.put(name, xml);
    add_content_type(types, "/" + name, kTableContent);
  }
  for (const auto& [name, xml] : tables.query_parts) {
    zip.put(name, xml);
    add_content_type(types, "/" + name, kQueryTableContent);
  }
  for (const auto& [part, relationship] : tables.table_relationships)
    add_sheet_relationships(zip, part, relationship);
  add_sheet_relationships(zip, sheet_part, tables.relationships);
}

}  // namespace fileio
