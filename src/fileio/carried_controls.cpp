#include "fileio/carried_controls.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/package.hpp"
#include "fileio/read_error.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_buttons_writer.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr std::string_view kTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kVmlType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";
constexpr const char* kVmlContent = "application/vnd.openxmlformats-officedocument.vmlDrawing";
constexpr const char* kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::string_view kShapePrefix = "_x0000_s";
// The ids of the parts a carried object names, clear of the library's and the patch's.
constexpr const char* kIdPrefix = "keptObj";
// The shape blocks of a VML part written for carried objects alone: far past those
// the library numbers its VML parts with.
constexpr long kOwnVmlBlock = 900;

// The number of a VML shape id ("_x0000_s1025" -> "1025").
std::string shape_number(std::string_view id) {
  auto s = id.rfind('s');
  return std::string(s == std::string_view::npos ? id : id.substr(s + 1));
}

// The cell links of the shape of object `i` go by this name among the cell links.
std::string shape_links_name(std::size_t i) {
  return fmt::format("#shape{}", i);
}

// The VML shapes of a part by the number of their id, and its shape types by id.
struct VmlShapes {
  std::map<std::string, std::string> shapes, types;
  std::string namespaces;
};

VmlShapes vml_shapes(const std::string& xml) {
  VmlShapes out;
  const std::size_t root = root_start(xml);
  if (root == std::string::npos) fail("VML 部件没有内容");
  out.namespaces = namespace_declarations(xml, root);
  for (const auto& [b, e] : child_elements(xml, root)) {
    const std::string_view name = element_name_at(xml, b);
    const std::string tag = xml.substr(b, start_tag_end(xml, b) - b);
    if (name == "v:shape") {
      out.shapes[shape_number(attribute_value(tag, "id"))] = xml.substr(b, e - b);
    } else if (name == "v:shapetype") {
      out.types[attribute_value(tag, "id")] = xml.substr(b, e - b);
    }
  }
  return out;
}

// The x:Anchor of a VML shape: its corners (columns, rows from 0; offsets in pixels).
bool read_vml_anchor(const std::string& shape, engine::DrawingAnchor& a) {
  const std::size_t open = shape.find("<x:Anchor>");
  const std::size_t close = shape.find("</x:Anchor>");
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::int64_t v[8];
  const char* p = shape.data() + open + 10;
  const char* end = shape.data() + close;
  for (std::int64_t& n : v) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    auto r = std::from_chars(p, end, n);
    if (r.ec != std::errc() || n < 0) return false;
    p = r.ptr;
  }
  auto corner = [](std::int64_t col, std::int64_t dx, std::int64_t row, std::int64_t dy) {
    engine::AnchorCorner c;
    c.cell.col = static_cast<std::int32_t>(std::min<std::int64_t>(col + 1, engine::kMaxCols));
    c.cell.row = static_cast<std::int32_t>(std::min<std::int64_t>(row + 1, engine::kMaxRows));
    c.col_offset = dx;
    c.row_offset = dy;
    return c;
  };
  a.from = corner(v[0], v[1], v[2], v[3]);
  a.to = corner(v[4], v[5], v[6], v[7]);
  // A shape marked to keep its place or size in the sheet.
  const bool fixed = shape.find("<x:MoveWithCells") != std::string::npos;
  const bool fixed_size = shape.find("<x:SizeWithCells") != std::string::npos;
  a.kind = fixed        ? engine::AnchorKind::Absolute
           : fixed_size ? engine::AnchorKind::OneCell
                        : engine::AnchorKind::TwoCell;
  return true;
}

std::string vml_anchor_xml(const std::string& shape, const engine::DrawingAnchor& a) {
  const std::size_t open = shape.find("<x:Anchor>");
  const std::size_t close = shape.find("</x:Anchor>");
  if (open == std::string::npos || close == std::string::npos) return shape;
  return fmt::format("{}{}, {}, {}, {}, {}, {}, {}, {}{}", shape.substr(0, open + 10),
                     a.from.cell.col - 1, a.from.col_offset, a.from.cell.row - 1, a.from.row_offset,
                     a.to.cell.col - 1, a.to.col_offset, a.to.cell.row - 1, a.to.row_offset,
                     shape.substr(close));
}

// The values of the attributes (qualified with a prefix in `prefixes`, local name
// `local`) in `xml`.
std::set<std::string> attribute_values(std::string_view xml, const std::set<std::string>& prefixes,
                                       std::string_view local) {
  std::set<std::string> out;
  for (const std::string& p : prefixes) {
    const std::string needle = fmt::format(" {}{}=\"", p, local);
    for (std::size_t at = xml.find(needle); at != std::string_view::npos;
         at = xml.find(needle, at + 1)) {
      const std::size_t b = at + needle.size();
      out.insert(std::string(xml.substr(b, xml.find('"', b) - b)));
    }
  }
  return out;
}

// A control's properties (or its VML shape) around the cells it is linked to and
// draws its items from: in the properties' attributes, or the shape's elements.
engine::CarriedChart cell_links(const std::string& name, const std::string& xml,
                                const engine::formula::SheetNames& names, bool in_vml) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::string_view what : {"Link", "Range"}) {
    const std::string open =
        in_vml ? fmt::format("<x:Fmla{}>", what) : fmt::format(" fmla{}=\"", what);
    const std::size_t at = xml.find(open);
    if (at == std::string::npos) continue;
    const std::size_t b = at + open.size();
    const std::size_t e = xml.find(in_vml ? '<' : '"', b);
    if (e != std::string::npos) spans.emplace_back(b, e);
  }
  std::sort(spans.begin(), spans.end());
  return references_at(name, xml, spans, names);
}

// Each entry of a list element (<oleObjects>, <controls>) with the number of its shape.
std::vector<std::pair<std::string, std::string>> list_entries(const std::string& sheet,
                                                              std::string_view list,
                                                              std::string_view item) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t at = find_element(sheet, list);
  if (at == std::string::npos) return out;
  for (const auto& [b, e] : child_elements(sheet, at)) {
    std::string entry = sheet.substr(b, e - b);
    const std::size_t i = find_element(entry, item);
    if (i == std::string::npos) fail("无法读取嵌入对象或窗体控件");
    out.emplace_back(
        std::move(entry),
        attribute_value(std::string_view(entry).substr(i, start_tag_end(entry, i) - i), "shapeId"));
  }
  return out;
}

}  // namespace

engine::LegacyObjects read_legacy_objects(ZipReader& zip, const std::string& sheet_part,
                                          const std::string& vml_part,
                                          const std::vector<std::string>& left_out,
                                          const engine::formula::SheetNames& names) {
  engine::LegacyObjects out;
  const std::string sheet = zip.read(sheet_part);
  std::vector<std::pair<bool, std::pair<std::string, std::string>>> entries;
  for (auto& e : list_entries(sheet, "oleObjects", "oleObject")) entries.push_back({false, e});
  for (auto& e : list_entries(sheet, "controls", "control"))
    if (std::find(left_out.begin(), left_out.end(), e.second) == left_out.end())
      entries.push_back({true, e});
  if (entries.empty() && vml_part.empty()) return out;
  if (vml_part.empty() || !zip.has(vml_part)) fail("嵌入对象或窗体控件没有形状");
  check_part_parses(zip, vml_part);
  const VmlShapes vml = vml_shapes(zip.read(vml_part));
  out.namespaces = namespace_declarations(sheet, root_start(sheet));
  out.vml_namespaces = vml.namespaces;

  const auto sheet_rels = read_relationships(zip, sheet_part);
  const auto vml_rels = read_relationships(zip, vml_part);
  const auto sheet_prefixes = relationship_prefixes(sheet);
  std::set<std::string> seen_types;
  std::set<std::pair<bool, std::string>> linked;
  auto carry = [&](bool from_vml, const std::string& id) {
    if (!linked.insert({from_vml, id}).second) return;
    const Relationship* r = find_relationship(from_vml ? vml_rels : sheet_rels, id);
    if (!r || r->external || !zip.has(r->target) || zip.has(rels_part(r->target)))
      fail("无法读取嵌入对象或窗体控件的部件");
    static const std::set<std::string> kinds = {"oleObject", "package", "image", "ctrlProp"};
    if (!kinds.count(r->type)) fail("无法读取嵌入对象或窗体控件的部件");
    engine::CarriedPart part{r->target, content_type_of(zip, *r), zip.read(r->target)};
    if (r->type == "ctrlProp") {
      check_part_parses(zip, r->target);
      out.cell_links.push_back(cell_links(part.name, part.data, names, false));
    }
    out.links.push_back({from_vml, id, std::string(kTypeBase).append(r->type), std::move(part)});
  };
  for (auto& [control, e] : entries) {
    auto shape = vml.shapes.find(e.second);
    if (e.second.empty() || shape == vml.shapes.end()) fail("嵌入对象或窗体控件没有形状");
    engine::LegacyObject o;
    o.control = control;
    o.entry = std::move(e.first);
    o.shape = shape->second;
    engine::DrawingAnchor in_vml, in_sheet;
    if (!read_vml_anchor(o.shape, in_vml)) fail("嵌入对象或窗体控件无法定位");
    o.sheet_anchor = read_object_anchor(o.entry, in_sheet);
    // Both anchors move as one; the sheet's says how.
    if (o.sheet_anchor)
      in_vml.kind = in_sheet.kind;
    else
      in_sheet = in_vml;
    out.anchors.push_back(in_vml);
    out.anchors.push_back(in_sheet);
    for (const std::string& id : attribute_values(o.entry, sheet_prefixes, "id")) carry(false, id);
    for (const std::string& id : attribute_values(o.shape, {"o:"}, "relid")) carry(true, id);
    const std::string type =
        attribute_value(std::string_view(o.shape).substr(0, start_tag_end(o.shape, 0)), "type");
    if (type.size() > 1 && type[0] == '#' && seen_types.insert(type.substr(1)).second) {
      auto t = vml.types.find(type.substr(1));
      if (t != vml.types.end()) out.shape_types.push_back(t->second);
    }
    // The shape names the cells too, for the programs that read no properties.
    auto in_shape = cell_links(shape_links_name(out.objects.size()), o.shape, names, true);
    if (!in_shape.refs.empty()) out.cell_links.push_back(std::move(in_shape));
    out.objects.push_back(std::move(o));
  }
  // A control the lists do not name would be lost.
  const auto carried = legacy_shape_numbers(out);
  for (const auto& [number, xml] : vml.shapes) {
    const std::size_t data = xml.find("<x:ClientData ");
    if (data == std::string::npos) continue;
    const std::string type = attribute_value(std::string_view(xml).substr(data), "ObjectType");
    if (type != "Note" && type != "Button" && !type.empty() &&
        std::find(carried.begin(), carried.end(), number) == carried.end())
      fail("窗体控件不在控件列表中");
  }
  return out;
}

std::vector<std::string> legacy_shape_numbers(const engine::LegacyObjects& o) {
  std::vector<std::string> out;
  for (const engine::LegacyObject& obj : o.objects)
    out.push_back(shape_number(
        attribute_value(std::string_view(obj.shape).substr(0, start_tag_end(obj.shape, 0)), "id")));
  return out;
}

CarriedControlsXml carried_controls_xml(const engine::LegacyObjects& o, const engine::Workbook& wb,
                                        std::size_t number) {
  CarriedControlsXml out;
  if (o.empty()) return out;
  out.tag = fmt::format("kept{}_", number);
  out.namespaces = o.namespaces;
  out.vml_namespaces = o.vml_namespaces;
  out.shape_types = o.shape_types;
  const auto names = wb.sheet_names();
  std::set<std::string> stored, sheet_ids, vml_ids;
  for (const engine::LegacyObjects::Link& l : o.links) {
    (l.from_vml ? vml_ids : sheet_ids).insert(l.id);
    out.links.push_back(
        {l.from_vml, l.id, l.type, std::string("/").append(renamed_part(l.part.name, out.tag))});
    if (!stored.insert(l.part.name).second) continue;
    engine::CarriedPart part{renamed_part(l.part.name, out.tag), l.part.content_type, l.part.data};
    for (const engine::CarriedChart& c : o.cell_links)
      if (c.part == l.part.name) part.data = references_xml(c, names, true);
    out.parts.push_back(std::move(part));
  }
  for (std::size_t i = 0; i < o.objects.size(); ++i) {
    const engine::LegacyObject& obj = o.objects[i];
    std::string entry =
        obj.sheet_anchor ? object_anchor_xml(obj.entry, o.anchors[2 * i + 1]) : obj.entry;
    out.entries.push_back(rename_relationship_ids(
        entry, relationship_prefixes(o.namespaces + entry), sheet_ids, kIdPrefix));
    std::string shape = obj.shape;
    for (const engine::CarriedChart& c : o.cell_links)
      if (c.part == shape_links_name(i)) shape = references_xml(c, names, false);
    out.shapes.push_back(rename_relationship_ids(vml_anchor_xml(shape, o.anchors[2 * i]), {"o:"},
                                                 vml_ids, kIdPrefix));
    out.control.push_back(obj.control);
  }
  return out;
}

namespace {

// The highest shape number a VML part uses.
long last_shape_number(const std::string& vml) {
  long last = 0;
  for (std::size_t at = vml.find(kShapePrefix); at != std::string::npos;
       at = vml.find(kShapePrefix, at + 1)) {
    long n = 0;
    const char* b = vml.data() + at + kShapePrefix.size();
    std::from_chars(b, vml.data() + vml.size(), n);
    last = std::max(last, n);
  }
  return last;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// Where a sheet child that must come before those named goes.
std::size_t place_before(const std::string& sheet, std::initializer_list<std::string_view> next) {
  std::size_t at = sheet_tail(sheet);
  for (std::string_view n : next) at = std::min(at, sheet.find(n));
  if (at == std::string::npos) throw SaveError("无法写入嵌入对象或窗体控件");
  return at;
}

// The buttons' controls list, wrapped for the programs that know controls' properties.
constexpr std::string_view kButtonsList =
    "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls>";

}  // namespace

void insert_carried_controls(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                             std::string& types, const CarriedControlsXml& c) {
  if (c.empty()) return;
  for (const engine::CarriedPart& p : c.parts) {
    zip.put(p.name, p.data);
    add_content_type(types, "/" + p.name, p.content_type);
  }
  const std::string p = prefix_of(element_name_at(sheet_xml, root_start(sheet_xml)));
  const std::string rels_name = rels_part(sheet_part);
  std::string vml_name = zip.has(rels_name) ? vml_part(zip.read(rels_name), sheet_part) : "";
  std::string vml;
  long next = 0;
  if (!vml_name.empty() && zip.has(vml_name)) {
    vml = zip.read(vml_name);
    next = last_shape_number(vml) + 1;
  } else {
    const long block = kOwnVmlBlock + static_cast<long>(std::stoul(c.tag.substr(4)));
    vml_name = fmt::format("xl/drawings/{}vmlDrawing.vml", c.tag);
    vml = fmt::format(
        "<xml{}><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"{}\"/>"
        "</o:shapelayout></xml>",
        c.vml_namespaces, block);
    next = block * 1024 + 1;
    add_content_type(types, "/" + vml_name, kVmlContent);
    add_relationship(zip, sheet_part, "rIdKeptVml", kVmlType, "/" + vml_name);
    sheet_xml.insert(
        place_before(sheet_xml, {"<legacyDrawingHF", "<drawingHF", "<picture ", "<oleObjects",
                                 "<controls", kButtonsList, "<webPublishItems", "<tableParts"}),
        fmt::format("<{}legacyDrawing xmlns:r=\"{}\" r:id=\"rIdKeptVml\"/>", p, kRelationshipsNs));
  }
  for (const CarriedControlsXml::Link& l : c.links)
    add_relationship(zip, l.from_vml ? vml_name : sheet_part, kIdPrefix + l.id, l.type, l.target);

  // The shapes join the part under numbers of their own; their entries follow.
  std::string shapes, objects, controls;
  for (const std::string& t : c.shape_types) {
    const std::string id = attribute_value(t.substr(0, start_tag_end(t, 0)), "id");
    if (vml.find(fmt::format("id=\"{}\"", id)) == std::string::npos) shapes += t;
  }
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    std::string shape = c.shapes[i], entry = with_namespaces(c.entries[i], c.namespaces);
    const std::string old = shape_number(
        attribute_value(std::string_view(shape).substr(0, start_tag_end(shape, 0)), "id"));
    const std::string now = std::to_string(next++);
    replace_all(shape, fmt::format("\"{}{}\"", kShapePrefix, old),
                fmt::format("\"{}{}\"", kShapePrefix, now));
    replace_all(entry, fmt::format(" shapeId=\"{}\"", old), fmt::format(" shapeId=\"{}\"", now));
    shapes += shape;
    (c.control[i] ? controls : objects) += entry;
  }
  const std::size_t close = vml.rfind("</xml>");
  if (close == std::string::npos) throw SaveError("无法写入嵌入对象或窗体控件");
  vml.insert(close, shapes);
  zip.put(vml_name, std::move(vml));

  if (!objects.empty())
    sheet_xml.insert(
        place_before(sheet_xml, {"<controls", kButtonsList, "<webPublishItems", "<tableParts"}),
        fmt::format("<{0}oleObjects>{1}</{0}oleObjects>", p, objects));
  if (controls.empty()) return;
  if (const std::size_t end = sheet_xml.find("</controls>"); end != std::string::npos) {
    sheet_xml.insert(end, controls);
  } else {
    // Wrapped as the programs that know controls' anchors write it (and look for it).
    sheet_xml.insert(place_before(sheet_xml, {"<webPublishItems", "<tableParts"}),
                     fmt::format("<mc:AlternateContent xmlns:mc=\"{}\"><mc:Choice xmlns:x14=\"{}\" "
                                 "Requires=\"x14\"><{}controls>{}</{}controls></mc:Choice>"
                                 "</mc:AlternateContent>",
                                 kMcNs, kX14Ns, p, controls, p));
  }
}

}  // namespace fileio
