#include "fileio/carried_slicers.hpp"

#include "fileio/carried_extensions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xlsx_table_writer.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr const char* kX14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr const char* kX15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";

std::string type_uri(const std::string& type) {
  const char* year = type == "timeline" || type == "timelineCache" ? "2011" : "2007";
  return fmt::format("http://schemas.microsoft.com/office/{}/relationships/{}", year, type);
}

// As the package declares it; a package that calls it no more than XML gets the type
// these parts have.
std::string part_content_type(ZipReader& zip, const Relationship& r) {
  const std::string declared = content_type_of(zip, r);
  if (declared.find("+xml") != std::string::npos) return declared;
  return "application/vnd.ms-excel." + r.type + "+xml";
}

std::string tag_at(const std::string& xml, std::size_t at) {
  return at == std::string::npos ? std::string() : xml.substr(at, start_tag_end(xml, at) - at);
}

std::string attribute_text(const std::string& tag, std::string_view name) {
  return unescape_xml(attribute_value(tag, name));
}

// The children of the root element, each with its start tag.
std::vector<std::pair<std::size_t, std::size_t>> root_children(const std::string& xml) {
  const std::size_t root = root_start(xml);
  return root == std::string::npos ? std::vector<std::pair<std::size_t, std::size_t>>{}
                                   : child_elements(xml, root);
}

// `xml` with the children of the element at `at` replaced by `children`.
std::string with_children(const std::string& xml, std::size_t at, const std::string& children) {
  const std::size_t body = start_tag_end(xml, at);
  const std::size_t end = element_end(xml, at);
  if (body == std::string::npos || end == std::string::npos || xml[body - 2] == '/') return xml;
  const std::string close = fmt::format("</{}>", element_name_at(xml, at));
  return xml.substr(0, body) + children + close + xml.substr(end);
}

// A pivot table's name, from its part's root element.
std::string pivot_table_name(const engine::CarriedPivotTable& t) {
  return attribute_text(tag_at(t.xml, root_start(t.xml)), "name");
}

bool has_pivot_table(const engine::Workbook& wb, const std::pair<engine::SheetId, std::string>& t) {
  const engine::Sheet* s = wb.find_sheet_id(t.first);
  return s && std::any_of(s->pivot_tables.begin(), s->pivot_tables.end(),
                          [&](const auto& p) { return pivot_table_name(p) == t.second; });
}

// The cache as this save writes it; nullopt when nothing it filters is left.
std::optional<std::string> cache_xml(
    const engine::SlicerCache& c, const engine::Workbook& wb,
    const std::map<std::pair<engine::SheetId, std::string>, std::uint32_t>& table_ids) {
  std::string xml = c.xml;
  if (c.table_sheet != engine::kNoSheet) {
    auto id = table_ids.find({c.table_sheet, c.table_name});
    if (id == table_ids.end()) return std::nullopt;
    set_attribute(xml, find_element(xml, "tableSlicerCache"), "tableId",
                  std::to_string(id->second));
    return xml;
  }
  const std::size_t list = find_element(xml, "pivotTables");
  if (list == std::string::npos) return std::nullopt;
  const std::string item = prefix_of(element_name_at(xml, list)) + "pivotTable";
  std::string children;
  for (const auto& t : c.pivot_tables) {
    if (!has_pivot_table(wb, t)) continue;
    children += fmt::format("<{} tabId=\"{}\" name=\"{}\"/>", item,
                            wb.index_of(*wb.find_sheet_id(t.first)) + 1, xml_escape(t.second));
  }
  if (children.empty()) return std::nullopt;
  return with_children(xml, list, children);
}

// The slicers of `part` whose caches are written; empty when none is.
std::string kept_members(const engine::CarriedSlicers& part, const std::set<std::string>& caches,
                         std::set<std::string>& shown) {
  const std::string& xml = part.xml;
  std::string children;
  for (const auto& [b, e] : root_children(xml)) {
    const std::string tag = tag_at(xml, b);
    if (!caches.count(attribute_text(tag, "cache"))) continue;
    shown.insert(attribute_text(tag, "name"));
    children.append(xml, b, e - b);
  }
  if (children.empty()) return {};
  return with_children(xml, root_start(xml), children);
}

// A sheet's <ext> list elements with each slicer part named by its new relationship
// id; a part not written leaves the lists, a list left empty goes.
std::string relisted(const std::vector<std::string>& lists,
                     const std::map<std::string, std::string>& new_ids) {
  std::string out;
  for (const std::string& ext : lists) {
    std::string kept = ext;
    bool any = false;
    const std::size_t root = root_start(ext);
    if (root == std::string::npos) continue;
    const std::set<std::string> prefixes = relationship_prefixes(ext);
    auto lists_in = child_elements(ext, root);
    // From the back, so that earlier places stay as they are.
    for (auto l = lists_in.rbegin(); l != lists_in.rend(); ++l) {
      auto refs = child_elements(ext, l->first);
      for (auto r = refs.rbegin(); r != refs.rend(); ++r) {
        const std::string tag = tag_at(ext, r->first);
        std::string id;
        for (const std::string& p : prefixes)
          if (id.empty()) id = attribute_value(tag, p + "id");
        auto to = new_ids.find(id);
        if (to == new_ids.end()) {
          kept.erase(r->first, r->second - r->first);
          continue;
        }
        any = true;
        std::string ref = kept.substr(r->first, r->second - r->first);
        const std::size_t at = ref.find("\"" + id + "\"");
        ref.replace(at + 1, id.size(), to->second);
        kept.replace(r->first, r->second - r->first, ref);
      }
    }
    if (any) out += kept;
  }
  return out;
}

// The frame's slicer or timeline name, "" for any other object.
std::string slicer_frame_name(const std::string& anchor) {
  for (const char* element : {"slicer", "timeslicer"})
    if (const std::size_t at = find_element(anchor, element); at != std::string::npos)
      return attribute_text(tag_at(anchor, at), "name");
  return {};
}

std::string ext_xml(const char* uri, const char* ns_prefix, const char* ns, const std::string& list,
                    const std::string& item, const std::vector<std::string>& ids) {
  if (ids.empty()) return {};
  std::string out = fmt::format("<ext uri=\"{}\" xmlns:{}=\"{}\"><{}{}>", uri, ns_prefix, ns, list,
                                list.rfind("x15:", 0) == 0 && item.rfind("x14:", 0) == 0
                                    ? fmt::format(" xmlns:x14=\"{}\"", kX14)
                                    : "");
  for (const std::string& id : ids) out += fmt::format("<{} r:id=\"{}\"/>", item, id);
  return out + fmt::format("</{}></ext>", list);
}

}  // namespace

engine::CarriedSlicers read_slicers(ZipReader& zip, const Relationship& r) {
  engine::CarriedSlicers s;
  s.type = r.type;
  s.part = r.target;
  s.rid = r.id;
  s.content_type = part_content_type(zip, r);
  check_part_parses(zip, r.target);
  s.xml = zip.read(r.target);
  for (const auto& [b, e] : root_children(s.xml)) {
    std::string cache = attribute_text(tag_at(s.xml, b), "cache");
    if (!cache.empty()) s.caches.push_back(std::move(cache));
  }
  return s;
}

std::vector<std::string> read_slicer_lists(const std::string& sheet_xml) {
  std::vector<std::string> out;
  const std::size_t at = sheet_tail(sheet_xml);
  if (at == std::string::npos || sheet_xml.compare(at, 7, "<extLst") != 0) return out;
  const std::string declarations = namespace_declarations(sheet_xml, root_start(sheet_xml));
  for (const auto& [b, e] : child_elements(sheet_xml, at)) {
    const std::string ext = sheet_xml.substr(b, e - b);
    if (find_element(ext, "slicerList") != std::string::npos ||
        find_element(ext, "timelineRefs") != std::string::npos)
      out.push_back(with_namespaces(ext, declarations));
  }
  return out;
}

std::vector<engine::SlicerCache> read_slicer_caches(ZipReader& zip,
                                                    const std::vector<Relationship>& wb_rels,
                                                    const std::map<long, engine::SheetId>& tabs,
                                                    const engine::Workbook& wb, bool& lost) {
  std::vector<engine::SlicerCache> out;
  for (const Relationship& r : wb_rels) {
    if (r.type != "slicerCache" && r.type != "timelineCache") continue;
    engine::SlicerCache c;
    c.type = r.type;
    c.part = r.target;
    try {
      if (r.external || !zip.has(r.target)) fail("缺少切片器缓存");
      check_part_parses(zip, r.target);
      c.xml = zip.read(r.target);
      c.content_type = part_content_type(zip, r);
      for (auto& [type, p] : related_parts(zip, r.target)) c.parts.push_back(std::move(p));
    } catch (const FormatError&) {
      lost = true;
      continue;
    }
    c.name = attribute_text(tag_at(c.xml, root_start(c.xml)), "name");
    if (const std::size_t t = find_element(c.xml, "tableSlicerCache"); t != std::string::npos) {
      const std::string id = attribute_value(tag_at(c.xml, t), "tableId");
      for (std::size_t i = 0; i < wb.sheet_count() && c.table_sheet == engine::kNoSheet; ++i)
        for (const engine::Table& table : wb.sheet(i).tables)
          if (std::to_string(table.id) == id) {
            c.table_sheet = wb.sheet(i).id();
            c.table_name = table.name;
          }
    } else if (const std::size_t list = find_element(c.xml, "pivotTables");
               list != std::string::npos) {
      for (const auto& [b, e] : child_elements(c.xml, list)) {
        const std::string tag = tag_at(c.xml, b);
        auto sheet = tabs.find(std::strtol(attribute_value(tag, "tabId").c_str(), nullptr, 10));
        if (sheet != tabs.end())
          c.pivot_tables.emplace_back(sheet->second, attribute_text(tag, "name"));
      }
      std::erase_if(c.pivot_tables, [&](const auto& p) { return !has_pivot_table(wb, p); });
    }
    if (c.name.empty() || (c.pivot_tables.empty() && c.table_sheet == engine::kNoSheet)) {
      lost = true;
      continue;
    }
    out.push_back(std::move(c));
  }
  return out;
}

SlicersXml slicers_xml(const engine::Workbook& wb) {
  SlicersXml out;
  // The ids the tables are written with, numbered as the tables' writer numbers them.
  std::map<std::pair<engine::SheetId, std::string>, std::uint32_t> table_ids;
  TableNumbering numbering(wb);
  for (std::size_t i = 0; i < wb.sheet_count(); ++i)
    for (const engine::Table& t : wb.sheet(i).tables)
      table_ids[{wb.sheet(i).id(), t.name}] = numbering.id_for(t.id);
  // A cache is written when something it filters is left and a slicer shows it.
  std::map<std::string, std::string> xml_of;
  std::set<std::string> live;
  for (const engine::SlicerCache& c : wb.slicer_caches) {
    if (auto xml = cache_xml(c, wb, table_ids); xml && !xml_of.count(c.name)) {
      xml_of[c.name] = std::move(*xml);
      live.insert(c.name);
    }
  }
  std::set<std::string> used;
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const engine::Sheet& s = wb.sheet(i);
    const std::string sheet_part = fmt::format("xl/worksheets/sheet{}.xml", i + 1);
    std::map<std::string, std::string> new_ids;
    std::set<std::string>& shown = out.shown[i + 1];
    int n = 0;
    for (const engine::CarriedSlicers& p : s.slicers) {
      std::string xml = kept_members(p, live, shown);
      if (xml.empty()) continue;
      for (const std::string& c : p.caches)
        if (live.count(c)) used.insert(c);
      const std::string part = renamed_part(p.part, fmt::format("kept{}_", i + 1));
      const std::string id = fmt::format("rIdKeptSlicer{}", ++n);
      new_ids[p.rid] = id;
      out.parts.push_back({part, p.content_type, std::move(xml)});
      out.links.push_back({sheet_part, id, type_uri(p.type), "/" + part});
    }
    if (std::string lists = relisted(s.slicer_lists, new_ids); !lists.empty())
      out.lists[i + 1] = std::move(lists);
  }
  std::vector<std::string> pivot_ids, table_ids_listed, timeline_ids;
  int n = 0;
  std::set<std::string> written;
  for (const engine::SlicerCache& c : wb.slicer_caches) {
    if (!used.count(c.name) || !written.insert(c.name).second) {
      if (!used.count(c.name)) out.dropped_caches.insert(c.name);
      continue;
    }
    const std::string id = fmt::format("rIdKeptSlicerCache{}", ++n);
    out.parts.push_back({c.part, c.content_type, xml_of[c.name]});
    for (const engine::CarriedPart& p : c.parts) out.parts.push_back(p);
    out.links.push_back({"xl/workbook.xml", id, type_uri(c.type), "/" + c.part});
    (c.type == "timelineCache"           ? timeline_ids
     : c.table_sheet != engine::kNoSheet ? table_ids_listed
                                         : pivot_ids)
        .push_back(id);
  }
  out.workbook_list = ext_xml("{BBE1A952-AA13-448e-AADC-164F8A28A991}", "x14", kX14,
                              "x14:slicerCaches", "x14:slicerCache", pivot_ids) +
                      ext_xml("{46BE6895-7355-4a93-B00E-2C351335B9C9}", "x15", kX15,
                              "x15:slicerCaches", "x14:slicerCache", table_ids_listed) +
                      ext_xml("{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}", "x15", kX15,
                              "x15:timelineCacheRefs", "x15:timelineCacheRef", timeline_ids);
  return out;
}

std::optional<engine::Drawing> without_lost_slicers(const engine::Drawing& d,
                                                    const std::set<std::string>& shown) {
  auto lost = [&](const engine::DrawingAnchor& a) {
    const std::string name = slicer_frame_name(a.xml);
    return !name.empty() && !shown.count(name);
  };
  if (std::none_of(d.anchors.begin(), d.anchors.end(), lost)) return std::nullopt;
  engine::Drawing kept = d;
  std::erase_if(kept.anchors, lost);
  return kept;
}

void insert_slicers(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                    const SlicersXml& slicers) {
  for (const engine::CarriedPart& p : slicers.parts) {
    zip.put(p.name, p.data);
    if (!p.content_type.empty()) add_content_type(types, "/" + p.name, p.content_type);
  }
  for (const SlicersXml::Link& l : slicers.links)
    add_relationship(zip, l.part, l.id, l.type, l.target);
  if (!insert_extensions(workbook_xml, slicers.workbook_list)) throw SaveError("无法写入切片器");
}

}  // namespace fileio
