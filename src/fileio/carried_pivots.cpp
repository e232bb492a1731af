#include "fileio/carried_pivots.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr const char* kTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kTableContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";
constexpr const char* kCacheContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";

std::string start_tag(const std::string& xml, std::size_t at) {
  return at == std::string::npos ? std::string() : xml.substr(at, start_tag_end(xml, at) - at);
}

// The source range of a cache definition, when it is a range of a sheet here.
void read_source(engine::PivotCache& c, const engine::formula::SheetNames& names) {
  const std::string tag = start_tag(c.xml, find_element(c.xml, "worksheetSource"));
  const std::string sheet = decode_ooxml_escapes(unescape_xml(attribute_value(tag, "sheet")));
  auto rect = engine::parse_a1_rect(attribute_value(tag, "ref"));
  if (sheet.empty() || !rect || !attribute_value(tag, "name").empty()) return;
  if (auto id = names.find(sheet)) {
    c.source_sheet = *id;
    c.source = *rect;
  }
}

std::string cache_xml(const engine::PivotCache& c, const engine::Workbook& wb) {
  std::string xml = c.xml;
  const engine::Sheet* s = wb.find_sheet_id(c.source_sheet);
  if (s) {
    const std::size_t at = find_element(xml, "worksheetSource");
    set_attribute(xml, at, "ref", engine::a1_name(c.source));
    set_attribute(xml, at, "sheet", xml_escape(s->name()));
  }
  // A cache whose source sheet stayed in another workbook (a sheet copied into a new
  // one) keeps the data it holds: it could not be refreshed here.
  if (s || c.source_sheet == engine::kNoSheet)
    set_attribute(xml, root_start(xml), "refreshOnLoad", "1");
  return xml;
}

}  // namespace

std::vector<engine::PivotCache> read_pivot_caches(
    ZipReader& zip, const std::vector<Relationship>& wb_rels,
    const std::vector<std::pair<std::string, std::string>>& listed,
    const engine::formula::SheetNames& names) {
  std::vector<engine::PivotCache> out;
  for (const auto& [id, rid] : listed) {
    const Relationship* r = find_relationship(wb_rels, rid);
    if (!r || r->external || !zip.has(r->target)) continue;
    engine::PivotCache c;
    c.id = id;
    c.part = r->target;
    c.xml = zip.read(r->target);
    try {
      check_part_parses(zip, r->target);
      for (auto& [type, p] : related_parts(zip, r->target)) c.parts.push_back(std::move(p));
    } catch (const FormatError&) {
      continue;
    }
    read_source(c, names);
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<engine::CarriedPivotTable> read_pivot_table(
    ZipReader& zip, const std::string& part, const std::vector<engine::PivotCache>& caches) {
  engine::CarriedPivotTable t;
  t.part = part;
  t.xml = zip.read(part);
  check_part_parses(zip, part);
  for (const Relationship& r : read_relationships(zip, part))
    if (r.type == "pivotCacheDefinition" && !r.external) t.cache_part = r.target;
  if (std::none_of(caches.begin(), caches.end(),
                   [&](const engine::PivotCache& c) { return c.part == t.cache_part; }))
    return std::nullopt;
  auto location = engine::parse_a1_rect(
      attribute_value(start_tag(t.xml, find_element(t.xml, "location")), "ref"));
  if (!location) return std::nullopt;
  t.location = *location;
  return t;
}

PivotsXml pivots_xml(const engine::Workbook& wb) {
  PivotsXml out;
  std::set<std::string> used;
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const std::string tag = fmt::format("kept{}_", i + 1);
    for (const engine::CarriedPivotTable& t : wb.sheet(i).pivot_tables) {
      const std::string part = renamed_part(t.part, tag);
      std::string xml = t.xml;
      set_attribute(xml, find_element(xml, "location"), "ref", engine::a1_name(t.location));
      out.parts.push_back({part, kTableContent, std::move(xml)});
      out.parts.push_back(
          {rels_part(part), "",
           relationships_part(fmt::format(
               "<Relationship Id=\"rId1\" Type=\"{}pivotCacheDefinition\" Target=\"/{}\"/>",
               kTypeBase, t.cache_part))});
      out.tables.emplace_back(i + 1, part);
      used.insert(t.cache_part);
    }
  }
  // A cache no table draws on any more goes, as spreadsheets drop it.
  for (const engine::PivotCache& c : wb.pivot_caches) {
    if (!used.count(c.part)) continue;
    out.parts.push_back({c.part, kCacheContent, cache_xml(c, wb)});
    for (const engine::CarriedPart& p : c.parts) out.parts.push_back(p);
    out.caches.emplace_back(c.id, c.part);
  }
  return out;
}

void insert_pivots(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                   const PivotsXml& pivots) {
  if (pivots.empty()) return;
  for (const engine::CarriedPart& p : pivots.parts) {
    zip.put(p.name, p.data);
    if (!p.content_type.empty()) add_content_type(types, "/" + p.name, p.content_type);
  }
  int n = 0;
  for (const auto& [sheet, part] : pivots.tables)
    add_relationship(zip, fmt::format("xl/worksheets/sheet{}.xml", sheet),
                     fmt::format("rIdKeptPivot{}", ++n), std::string(kTypeBase) + "pivotTable",
                     "/" + part);
  std::string list = "<pivotCaches>";
  n = 0;
  for (const auto& [id, part] : pivots.caches) {
    const std::string rid = fmt::format("rIdKeptCache{}", ++n);
    add_relationship(zip, "xl/workbook.xml", rid, std::string(kTypeBase) + "pivotCacheDefinition",
                     "/" + part);
    list += fmt::format("<pivotCache cacheId=\"{}\" r:id=\"{}\"/>", id, rid);
  }
  list += "</pivotCaches>";
  std::size_t at = std::string::npos;
  for (const char* next : {"<smartTagPr", "<smartTagTypes", "<webPublishing", "<fileRecoveryPr",
                           "<webPublishObjects", "<extLst", "</workbook>"})
    at = std::min(at, workbook_xml.find(next));
  if (at == std::string::npos) throw SaveError("无法写入数据透视表");
  workbook_xml.insert(at, list);
}

}  // namespace fileio
