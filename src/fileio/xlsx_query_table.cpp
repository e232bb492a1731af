#include "fileio/xlsx_query_table.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "fileio/carried_xml.hpp"

namespace fileio {

namespace {

std::uint32_t number(std::string_view text) {
  std::uint32_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

struct Field {
  std::string element;  // as read
  std::uint32_t id = 0, column = 0;
  std::string name;  // escaped, as read
  bool bound = true;
  bool used = false;
};

std::uint32_t field_attribute(const engine::TableColumn& c) {
  for (const auto& [name, value] : c.attributes)
    if (name == "queryTableFieldId") return number(value);
  return 0;
}

}  // namespace

QueryTableXml query_table_in_step(const std::string& xml,
                                  const std::vector<engine::TableColumn>& columns) {
  QueryTableXml out{xml, {}};
  for (const auto& c : columns) out.field_ids.push_back(field_attribute(c));
  const std::size_t at = find_element(xml, "queryTableFields");
  const std::size_t end = at == std::string::npos ? at : element_end(xml, at);
  if (end == std::string::npos) return out;  // nothing to keep in step
  const std::string prefix = prefix_of(element_name_at(xml, at));

  std::vector<Field> fields;
  std::uint32_t next_id = 1;
  for (auto [from, to] : child_elements(xml, at)) {
    const std::string_view element(xml.data() + from, to - from);
    if (element_name_at(xml, from) != prefix + "queryTableField") continue;
    const std::string_view tag = element.substr(0, start_tag_end(xml, from) - from);
    Field f{std::string(element), number(attribute_value(tag, "id")),
            number(attribute_value(tag, "tableColumnId")), attribute_value(tag, "name")};
    const std::string bound = attribute_value(tag, "dataBound");
    f.bound = bound != "0" && bound != "false";
    next_id = std::max(next_id, f.id + 1);
    fields.push_back(std::move(f));
  }
  const std::size_t refresh = find_element(xml, "queryTableRefresh");
  if (refresh != std::string::npos && refresh < at) {
    const std::string_view tag(xml.data() + refresh, start_tag_end(xml, refresh) - refresh);
    next_id = std::max(next_id, number(attribute_value(tag, "nextId")));
  }

  std::string kept;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const engine::TableColumn& c = columns[k];
    auto f = std::find_if(fields.begin(), fields.end(), [&](const Field& g) {
      return !g.used && (g.column != 0 ? g.column == c.id : g.id == out.field_ids[k]);
    });
    if (f != fields.end()) {
      f->used = true;
      out.field_ids[k] = f->id;
      kept += f->element;
    } else {
      out.field_ids[k] = next_id++;
      kept += fmt::format("<{}queryTableField id=\"{}\" dataBound=\"0\" tableColumnId=\"{}\"/>",
                          prefix, out.field_ids[k], c.id);
    }
  }
  std::size_t count = columns.size();
  std::vector<std::string> deleted;
  for (const Field& f : fields) {
    if (f.used) continue;
    if (f.column == 0) {  // a field no column shows: it stays as it was
      kept += f.element;
      ++count;
    } else if (f.bound && !f.name.empty()) {
      deleted.push_back(fmt::format("<{}deletedField name=\"{}\"/>", prefix, f.name));
    }
  }

  std::string after = xml.substr(end);
  if (!deleted.empty()) {
    // The deleted fields' list follows the fields; one there already keeps its own.
    const std::string list = prefix + "queryTableDeletedFields";
    std::size_t from = after.find('<'), to = 0;
    std::vector<std::string> items;
    if (from != std::string::npos && element_name_at(after, from) == list) {
      to = element_end(after, from);
      for (auto [a, b] : child_elements(after, from)) items.push_back(after.substr(a, b - a));
    } else {
      from = 0;
    }
    items.insert(items.end(), deleted.begin(), deleted.end());
    std::string joined;
    for (const auto& item : items) joined += item;
    after.replace(from, to - from,
                  fmt::format("<{0} count=\"{1}\">{2}</{0}>", list, items.size(), joined));
  }
  out.xml = xml.substr(0, at) +
            fmt::format("<{0}queryTableFields count=\"{1}\">{2}</{0}queryTableFields>", prefix,
                        count, kept) +
            after;
  if (refresh != std::string::npos && refresh < at)
    set_attribute(out.xml, refresh, "nextId", std::to_string(next_id));
  return out;
}

}  // namespace fileio
