#include "fileio/carried_drawing_writer.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include <fmt/format.h>

#include "engine/workbook.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/package.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr const char* kDrawingType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr const char* kDrawingContent = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr const char* kRelsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr const char* kIdPrefix = "kept";  // the drawing's relationship ids, clear of the library's
constexpr const char* kDrawingRid = "rIdKeptDrawing";
constexpr const char* kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
  return fmt::format("<Relationship Id=\"{}\" Type=\"{}\" Target=\"{}\"/>", id, type,
                     xml_markup_escape(target));
}

// "xl/charts/_rels/chart1.xml.rels" -> "xl/charts/chart1.xml".
std::string source_of_rels(const std::string& rels) {
  auto slash = rels.rfind('/');
  std::string folder = slash == std::string::npos ? "" : rels.substr(0, slash);
  std::string base = rels.substr(slash + 1, rels.size() - slash - 1 - 5);
  if (folder.size() >= 5 && folder.compare(folder.size() - 5, 5, "_rels") == 0)
    folder.erase(folder.size() - 5);
  else if (folder == "_rels")
    folder.clear();
  return folder + base;
}

// The <Relationship> elements of a relationships part with their internal targets
// renamed by `names` (lower-cased old part name -> new) and, when `id_prefix` is
// given, their ids prefixed.
std::string rewritten_relationships(const std::string& xml, const std::string& source,
                                    const std::map<std::string, std::string>& names,
                                    const std::string& id_prefix) {
  std::string out;
  for (std::size_t at = xml.find("<Relationship "); at != std::string::npos;
       at = xml.find("<Relationship ", at + 1)) {
    std::size_t end = start_tag_end(xml, at);
    if (end == std::string::npos) break;
    std::string tag = xml.substr(at, end - at);
    if (tag[tag.size() - 2] != '/') {
      tag.pop_back();
      tag.append("/>");
    }
    const std::string target = attribute_value(tag, "Target");
    if (attribute_value(tag, "TargetMode") != "External" && !target.empty()) {
      std::string resolved;
      try {
        resolved = resolve_target(source, target);
      } catch (const std::exception&) {
      }
      if (auto it = names.find(lower_ascii(resolved)); it != names.end()) {
        const auto slash = target.rfind('/');
        const std::string t =
            fmt::format("{}{}", slash == std::string::npos ? "" : target.substr(0, slash + 1),
                        it->second.substr(it->second.rfind('/') + 1));
        const std::string old_attr = fmt::format("Target=\"{}\"", target);
        if (auto p = tag.find(old_attr); p != std::string::npos)
          tag.replace(p, old_attr.size(), fmt::format("Target=\"{}\"", t));
      }
    }
    if (!id_prefix.empty()) {
      if (auto p = tag.find(" Id=\""); p != std::string::npos) tag.insert(p + 5, id_prefix);
    }
    out += tag;
  }
  return out;
}

// Text as element content: quotes stay as they are, as chart writers leave them (in
// an attribute, double quotes are escaped).
std::string element_text(std::string_view s, bool in_attribute) {
  std::string out;
  for (char ch : s) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '"' && in_attribute) {
      out += "&quot;";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string references_xml(const engine::CarriedChart& c, const engine::formula::SheetNames& names,
                           bool in_attribute) {
  std::string out = c.pieces.front();
  for (std::size_t i = 0; i < c.refs.size(); ++i) {
    std::string text = c.raw[i];
    if (c.refs[i]) {
      std::string now = engine::formula::to_a1(*c.refs[i], {1, 1}, names);
      if (now != c.read_as[i])
        text = element_text(now.substr(now.front() == '=' ? 1 : 0), in_attribute);
    }
    out += text;
    out += c.pieces[i + 1];
  }
  return out;
}

namespace {

// The part the sheet's <drawing> names (one the library wrote), or "".
std::string library_drawing(ZipWriter& zip, const std::string& sheet_part,
                            const std::string& sheet_xml) {
  std::size_t at = sheet_xml.find("<drawing ");
  if (at == std::string::npos) return {};
  const std::string rid =
      attribute_value(sheet_xml.substr(at, start_tag_end(sheet_xml, at) - at), "r:id");
  const std::string rels_name = rels_part(sheet_part);
  if (rid.empty() || !zip.has(rels_name)) return {};
  const std::string rels = zip.read(rels_name);
  for (std::size_t r = rels.find("<Relationship "); r != std::string::npos;
       r = rels.find("<Relationship ", r + 1)) {
    std::string tag = rels.substr(r, start_tag_end(rels, r) - r);
    if (attribute_value(tag, "Id") == rid)
      return resolve_target(sheet_part, attribute_value(tag, "Target"));
  }
  return {};
}

void add_relationships(ZipWriter& zip, const std::string& part, const std::string& elements) {
  if (elements.empty()) return;
  const std::string name = rels_part(part);
  std::string rels = zip.has(name) ? zip.read(name) : relationships_part("");
  auto close = rels.rfind("</Relationships>");
  if (close == std::string::npos) throw SaveError("无法写入绘图对象的关系");
  rels.insert(close, elements);
  zip.put(name, std::move(rels));
}

}  // namespace

// An anchor moved into another drawing takes the declarations of its own root along
// (those it does not declare itself).
std::string with_namespaces(const std::string& anchor, const std::string& declarations) {
  std::size_t end = start_tag_end(anchor, 0);
  if (end == std::string::npos) return anchor;
  const std::string own = namespace_declarations(anchor, 0);
  std::string add;
  for (std::size_t at = declarations.find(" xmlns"); at != std::string::npos;) {
    std::size_t next = declarations.find(" xmlns", at + 1);
    std::string one = declarations.substr(at, next == std::string::npos ? next : next - at);
    const std::string prefix = one.substr(0, one.find('=') + 1);
    if (own.find(prefix) == std::string::npos) add += one;
    at = next;
  }
  std::size_t insert_at = anchor[end - 2] == '/' ? end - 2 : end - 1;
  return anchor.substr(0, insert_at) + add + anchor.substr(insert_at);
}

CarriedDrawingXml carried_drawing_xml(const engine::Drawing& d, const engine::Workbook& wb,
                                      std::size_t number) {
  CarriedDrawingXml out;
  if (d.empty()) return out;
  const std::string tag = fmt::format("kept{}_", number);
  std::map<std::string, std::string> names;
  out.part = renamed_part(d.name, tag);
  names[lower_ascii(d.name)] = out.part;
  for (const engine::CarriedPart& p : d.parts)
    if (!p.content_type.empty()) names[lower_ascii(p.name)] = renamed_part(p.name, tag);

  const auto sheet_names = wb.sheet_names();
  const std::string own_rels = lower_ascii(rels_part(d.name));
  for (const engine::CarriedPart& p : d.parts) {
    if (p.content_type.empty()) {
      const std::string source = source_of_rels(p.name);
      if (lower_ascii(p.name) == own_rels) {
        out.relationships = rewritten_relationships(p.data, source, names, kIdPrefix);
        continue;
      }
      auto it = names.find(lower_ascii(source));
      if (it == names.end()) continue;
      out.parts.push_back({rels_part(it->second), "",
                           relationships_part(rewritten_relationships(p.data, source, names, ""))});
      continue;
    }
    engine::CarriedPart copy{names[lower_ascii(p.name)], p.content_type, {}};
    auto chart = std::find_if(d.charts.begin(), d.charts.end(),
                              [&](const engine::CarriedChart& c) { return c.part == p.name; });
    copy.data = chart == d.charts.end() ? p.data : references_xml(*chart, sheet_names, false);
    out.parts.push_back(std::move(copy));
  }

  std::set<std::string> ids;
  for (std::size_t at = out.relationships.find(" Id=\""); at != std::string::npos;
       at = out.relationships.find(" Id=\"", at + 1)) {
    std::size_t b = at + 5 + std::string_view(kIdPrefix).size();
    ids.insert(out.relationships.substr(b, out.relationships.find('"', b) - b));
  }
  std::string all_xml = d.head;
  for (const engine::DrawingAnchor& a : d.anchors) all_xml += a.xml;
  const auto prefixes = relationship_prefixes(all_xml);
  for (const engine::DrawingAnchor& a : d.anchors)
    out.anchors.push_back(rename_relationship_ids(anchor_xml(a), prefixes, ids, kIdPrefix));
  out.head = d.head;
  out.tail = d.tail;
  std::size_t root = root_start(d.head);
  if (root != std::string::npos) out.namespaces = namespace_declarations(d.head, root);
  return out;
}

void insert_carried_drawing(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                            std::string& types, const CarriedDrawingXml& d) {
  if (d.empty()) return;
  for (const engine::CarriedPart& p : d.parts) {
    zip.put(p.name, p.data);
    if (!p.content_type.empty()) add_content_type(types, "/" + p.name, p.content_type);
  }
  const std::string own = library_drawing(zip, sheet_part, sheet_xml);
  if (!own.empty()) {
    std::string xml = zip.read(own);
    auto close = xml.rfind("</");
    if (close == std::string::npos) throw SaveError("无法写入绘图对象");
    std::string anchors;
    for (const std::string& a : d.anchors) anchors += with_namespaces(a, d.namespaces);
    xml.insert(close, anchors);
    zip.put(own, std::move(xml));
    add_relationships(zip, own, d.relationships);
    return;
  }
  std::string xml = d.head;
  for (const std::string& a : d.anchors) xml += a;
  xml += d.tail;
  zip.put(d.part, std::move(xml));
  add_relationships(zip, d.part, d.relationships);
  add_content_type(types, "/" + d.part, kDrawingContent);
  add_relationships(zip, sheet_part, relationship(kDrawingRid, kDrawingType, "/" + d.part));
  // The worksheet's children come in a fixed order: the drawing before these.
  std::size_t at = sheet_tail(sheet_xml);
  for (const char* next : {"<legacyDrawing ", "<legacyDrawingHF", "<drawingHF", "<picture ",
                           "<oleObjects", "<controls", "<webPublishItems", "<tableParts"})
    at = std::min(at, sheet_xml.find(next));
  if (at == std::string::npos) throw SaveError("无法写入绘图对象");
  // Declared where it is used: not every writer declares the prefix on the root.
  const std::size_t root = root_start(sheet_xml);
  const std::string p =
      root == std::string::npos ? "" : prefix_of(element_name_at(sheet_xml, root));
  sheet_xml.insert(
      at, fmt::format("<{}drawing xmlns:r=\"{}\" r:id=\"{}\"/>", p, kRelationshipsNs, kDrawingRid));
}

void add_relationship(ZipWriter& zip, const std::string& part, std::string_view id,
                      std::string_view type, std::string_view target) {
  add_relationships(zip, part, relationship(id, type, target));
}

std::string renamed_part(const std::string& name, const std::string& tag) {
  const std::size_t start = name.rfind('/') + 1;  // 0 without a folder
  // A name given by an earlier save loses that tag, so that saves name it alike.
  std::size_t own = start;
  if (name.compare(start, 4, "kept") == 0) {
    std::size_t digits = start + 4;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits > start + 4 && digits < name.size() && name[digits] == '_') own = digits + 1;
  }
  return name.substr(0, start) + tag + name.substr(own);
}

std::string relationships_part(std::string_view elements) {
  return std::string(kRelsHead).append(elements).append("</Relationships>");
}

}  // namespace fileio
