#include "fileio/carried_drawing_reader.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include <fmt/format.h>

#include "engine/value.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/package.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

// What a part is when the file's content types say no more than "XML" of it.
std::string content_type_for(const Relationship& r, const std::string& declared) {
  if (!declared.empty() && declared != "application/xml") return declared;
  static const std::map<std::string, std::string> by_relationship = {
      {"chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
      {"chartUserShapes",
       "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml"},
      {"chartStyle", "application/vnd.ms-office.chartstyle+xml"},
      {"chartColorStyle", "application/vnd.ms-office.chartcolorstyle+xml"},
      {"themeOverride", "application/vnd.openxmlformats-officedocument.themeOverride+xml"},
      {"externalLink",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"},
      {"connections",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml"},
      {"customXmlProps", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml"},
      {"ctrlProp", "application/vnd.ms-excel.controlproperties+xml"},
      {"oleObject", "application/vnd.openxmlformats-officedocument.oleObject"},
      {"custom-properties", "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
      {"webextensiontaskpanes", "application/vnd.ms-office.webextensiontaskpanes+xml"},
      {"webextension", "application/vnd.ms-office.webextension+xml"},
      {"person", "application/vnd.ms-excel.person+xml"}};
  if (auto it = by_relationship.find(r.type); it != by_relationship.end()) return it->second;
  static const std::map<std::string, std::string> by_extension = {
      {"png", "image/png"},   {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"},
      {"gif", "image/gif"},   {"bmp", "image/bmp"},   {"tif", "image/tiff"},
      {"tiff", "image/tiff"}, {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"}};
  auto dot = r.target.rfind('.');
  if (dot != std::string::npos) {
    if (auto it = by_extension.find(lower_ascii(r.target.substr(dot + 1)));
        it != by_extension.end())
      return it->second;
  }
  return declared.empty() ? "application/octet-stream" : declared;
}

class ContentTypes : public SaxHandler {
 public:
  std::map<std::string, std::string> defaults, overrides;  // lower-case keys
  void on_start(std::string_view name, const XmlAttrs& a) override {
    const char* type = a.get("ContentType");
    if (!type) return;
    if (name == "Default" && a.get("Extension")) defaults[lower_ascii(a.get("Extension"))] = type;
    if (name == "Override" && a.get("PartName")) {
      std::string_view part = a.get("PartName");
      if (!part.empty() && part.front() == '/') part.remove_prefix(1);
      overrides[lower_ascii(part)] = type;
    }
  }
  void on_end(std::string_view) override {}
  std::string of(const std::string& part) const {
    if (auto it = overrides.find(lower_ascii(part)); it != overrides.end()) return it->second;
    auto dot = part.rfind('.');
    if (dot == std::string::npos) return {};
    auto it = defaults.find(lower_ascii(part.substr(dot + 1)));
    return it == defaults.end() ? std::string() : it->second;
  }
};

// The references of a chart part: the text of every <f> (a series' values, categories
// and title, and the 2012 extensions' label ranges and filtered series, <c15:f>; a
// newer chart's <cx:f dir="row">) and every <sqref> (the extensions' full references).
engine::CarriedChart read_chart(const engine::CarriedPart& part,
                                const engine::formula::SheetNames& names) {
  const std::string& xml = part.data;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const std::string_view name = element_name_at(xml, at);
    const std::string_view local = name.substr(name.find(':') + 1);
    if (local != "f" && local != "sqref") continue;
    const std::size_t b = start_tag_end(xml, at);
    if (b == std::string::npos || xml[b - 2] == '/') continue;
    const std::size_t e = xml.find(std::string("</").append(name).append(">"), b);
    if (e == std::string::npos) break;
    spans.emplace_back(b, e);
    at = e;
  }
  return references_at(part.name, xml, spans, names);
}

// The id of the first shape an anchor draws ("" when it names none).
std::string first_shape_id(std::string_view xml) {
  std::size_t at = xml.find("cNvPr ");
  if (at == std::string_view::npos) return {};
  std::size_t id = xml.find(" id=\"", at);
  std::size_t end = xml.find('>', at);
  if (id == std::string_view::npos || id > end) return {};
  return std::string(xml.substr(id + 5, xml.find('"', id + 5) - id - 5));
}

}  // namespace

engine::formula::FormulaPtr parse_reference(const std::string& text,
                                            const engine::formula::SheetNames& names) {
  try {
    auto f = engine::formula::parse_a1("=" + text, {1, 1}, names);
    // A sheet the workbook does not hold would come back as #REF!: kept as written.
    const std::string back = engine::formula::to_a1(*f, {1, 1}, names);
    if (back.find("#REF!") != std::string::npos && text.find("#REF!") == std::string::npos)
      return nullptr;
    return f;
  } catch (const engine::Error&) {
    return nullptr;
  }
}

engine::CarriedChart references_at(const std::string& name, const std::string& xml,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                                   const engine::formula::SheetNames& names) {
  engine::CarriedChart c;
  c.part = name;
  std::size_t done = 0;
  for (const auto& [b, e] : spans) {
    std::string raw = xml.substr(b, e - b);
    c.pieces.push_back(xml.substr(done, b - done));
    c.refs.push_back(parse_reference(unescape_xml(raw), names));
    c.read_as.push_back(c.refs.back() ? engine::formula::to_a1(*c.refs.back(), {1, 1}, names) : "");
    c.raw.push_back(std::move(raw));
    done = e;
  }
  c.pieces.push_back(xml.substr(done));
  return c;
}

std::vector<std::pair<std::string, engine::CarriedPart>> related_parts(ZipReader& zip,
                                                                       const std::string& part) {
  std::vector<std::pair<std::string, engine::CarriedPart>> out;
  ContentTypes types;
  parse_part(zip, "[Content_Types].xml", types);
  std::set<std::string> seen{lower_ascii(part)};
  std::deque<std::string> queue{part};
  while (!queue.empty()) {
    const std::string from = queue.front();
    queue.pop_front();
    const std::string rels = rels_part(from);
    if (!zip.has(rels)) continue;
    check_part_parses(zip, rels);
    out.push_back({"", {rels, "", zip.read(rels)}});
    for (const Relationship& r : read_relationships(zip, from)) {
      if (r.external || r.type == "worksheet" || r.type == "chartsheet" ||
          r.type == "officeDocument" || !zip.has(r.target) ||
          !seen.insert(lower_ascii(r.target)).second)
        continue;
      // A part carried must parse as it stands: the save checks every part it writes.
      const std::string type = content_type_for(r, types.of(r.target));
      if (type.find("xml") != std::string::npos) check_part_parses(zip, r.target);
      out.push_back({r.type, {r.target, type, zip.read(r.target)}});
      queue.push_back(r.target);
    }
  }
  return out;
}

std::string content_type_of(ZipReader& zip, const Relationship& r) {
  ContentTypes types;
  parse_part(zip, "[Content_Types].xml", types);
  return content_type_for(r, types.of(r.target));
}

engine::Drawing read_carried_drawing(ZipReader& zip, const std::string& part,
                                     const engine::formula::SheetNames& names,
                                     const std::vector<std::string>& left_out) {
  engine::Drawing d;
  d.name = part;
  const std::string xml = zip.read(part);
  check_part_parses(zip, part);
  std::size_t root = root_start(xml);
  if (root == std::string::npos) fail("绘图部件 " + part + " 没有内容");
  std::size_t body = start_tag_end(xml, root);
  d.head = xml.substr(0, body);
  d.tail = fmt::format("</{}>", element_name_at(xml, root));
  for (const auto& [b, e] : child_elements(xml, root)) {
    engine::DrawingAnchor a;
    // An object that cannot be placed is not carried, and then the drawing is not.
    if (!read_anchor(std::string_view(xml).substr(b, e - b), a))
      fail("绘图部件 " + part + " 中有无法定位的对象");
    const std::string id = first_shape_id(a.xml);
    if (!id.empty() && std::find(left_out.begin(), left_out.end(), id) != left_out.end()) continue;
    d.anchors.push_back(std::move(a));
  }

  for (auto& [type, p] : related_parts(zip, part)) {
    d.parts.push_back(std::move(p));
    if (type == "chart") d.charts.push_back(read_chart(d.parts.back(), names));
  }
  return d;
}

std::optional<engine::ChartSheet> read_chart_sheet(ZipReader& zip, const std::string& part,
                                                   const engine::formula::SheetNames& names) {
  engine::ChartSheet c;
  c.xml = zip.read(part);
  check_part_parses(zip, part);
  const auto rels = read_relationships(zip, part);
  std::size_t at = c.xml.find("<drawing ");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t end = start_tag_end(c.xml, at);
  if (end == std::string::npos) return std::nullopt;
  const Relationship* r =
      find_relationship(rels, attribute_value(c.xml.substr(at, end - at), "r:id"));
  if (!r || r->external || r->type != "drawing" || rels.size() != 1 || !zip.has(r->target))
    return std::nullopt;
  c.drawing = read_carried_drawing(zip, r->target, names, {});
  c.xml.erase(at, end - at);
  // The workbook's window says which sheet shows; the chart sheet's own mark would
  // select it beside that one.
  if (auto sel = c.xml.find(" tabSelected=\"1\""); sel != std::string::npos)
    c.xml.erase(sel, std::string_view(" tabSelected=\"1\"").size());
  return c;
}

}  // namespace fileio
