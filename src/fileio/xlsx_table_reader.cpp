#include "fileio/xlsx_table_reader.hpp"

#include <cstdlib>

#include "fileio/read_error.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr std::size_t kMaxFormula = 1 << 16;

bool truthy(const char* v) {
  return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

std::uint32_t to_id(const char* v) {
  if (!v) return 0;
  long n = std::strtol(v, nullptr, 10);
  return n > 0 && n < 0x7fffffff ? static_cast<std::uint32_t>(n) : 0;
}

// Attributes without a namespace that the table writer does not write itself.
engine::XmlAttributes other_attributes(const XmlAttrs& a,
                                       std::initializer_list<std::string_view> modelled) {
  engine::XmlAttributes out;
  for (auto& [name, value] : a.all()) {
    bool known = false;
    for (auto m : modelled) known = known || name == m;
    // A prefixed attribute (a revision id) needs declarations this writer does not
    // keep; it says nothing the table needs.
    if (!known && (name == "xmlns" || !a.get_qualified(name))) continue;
    if (!known) out.emplace_back(name, decode_ooxml_escapes(value));
  }
  return out;
}

// The first element `tag` of `xml` (unprefixed, as writers write table parts), whole;
// empty when there is none.
std::string element_text(const std::string& xml, std::string_view tag) {
  const std::string open = std::string("<").append(tag);
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next != ' ' && next != '>' && next != '/') continue;
    std::size_t gt = xml.find('>', at);
    if (gt == std::string::npos) return {};
    if (xml[gt - 1] == '/') return xml.substr(at, gt + 1 - at);
    const std::string close = std::string("</").append(tag).append(">");
    std::size_t end = xml.find(close, gt);
    if (end == std::string::npos) return {};
    return xml.substr(at, end + close.size() - at);
  }
  return {};
}

// The children of an element as element_text gives it.
std::string children_of(const std::string& element) {
  std::size_t gt = element.find('>');
  if (gt == std::string::npos || element[gt - 1] == '/') return {};
  std::size_t close = element.rfind("</");
  return close == std::string::npos || close < gt ? std::string()
                                                  : element.substr(gt + 1, close - gt - 1);
}

class TableHandler : public SaxHandler {
 public:
  explicit TableHandler(engine::Table& t) : t_(t) {}

  void on_start(std::string_view name, const XmlAttrs& a) override {
    ++depth_;
    if (depth_ == 1 && name == "table") {
      t_.id = to_id(a.get("id"));
      if (const char* n = a.get("name")) t_.name = decode_ooxml_escapes(n);
      if (const char* n = a.get("displayName")) t_.display_name = decode_ooxml_escapes(n);
      if (t_.display_name.empty()) t_.display_name = t_.name;
      if (t_.name.empty()) t_.name = t_.display_name;
      auto ref = a.get("ref") ? engine::parse_a1_rect(a.get("ref")) : std::nullopt;
      if (!ref || t_.display_name.empty()) throw FormatError("表格缺少名称或区域");
      t_.ref = *ref;
      if (const char* h = a.get("headerRowCount")) t_.header_rows = std::atoi(h) > 0 ? 1 : 0;
      if (const char* n = a.get("totalsRowCount")) t_.totals_rows = std::atoi(n) > 0 ? 1 : 0;
      if (const char* s = a.get("totalsRowShown")) t_.totals_shown = truthy(s);
      t_.attributes = other_attributes(a, {"id", "name", "displayName", "ref", "headerRowCount",
                                           "totalsRowCount", "totalsRowShown"});
      seen_table_ = true;
    } else if (name == "tableColumn" && depth_ == 3) {
      engine::TableColumn c;
      c.id = to_id(a.get("id"));
      if (const char* n = a.get("name")) c.name = decode_ooxml_escapes(n);
      if (const char* f = a.get("totalsRowFunction")) c.totals_function = f;
      if (const char* l = a.get("totalsRowLabel")) c.totals_label = decode_ooxml_escapes(l);
      c.attributes = other_attributes(a, {"id", "name", "totalsRowFunction", "totalsRowLabel"});
      t_.columns.push_back(std::move(c));
    } else if (depth_ == 4 && !t_.columns.empty() &&
               (name == "calculatedColumnFormula" || name == "totalsRowFormula")) {
      const bool calculated = name == "calculatedColumnFormula";
      (calculated ? t_.columns.back().calculated_array : t_.columns.back().totals_array) =
          truthy(a.get("array"));
      collect_ =
          calculated ? &t_.columns.back().calculated_formula : &t_.columns.back().totals_formula;
      collect_->clear();
    } else if (depth_ == 2 && name == "autoFilter") {
      t_.autofilter = std::string();
    }
  }
  void on_end(std::string_view) override {
    if (collect_) *collect_ = decode_ooxml_escapes(*collect_);
    collect_ = nullptr;
    --depth_;
  }
  void on_text(std::string_view s) override {
    if (collect_ && collect_->size() < kMaxFormula) collect_->append(s);
  }
  bool seen_table() const { return seen_table_; }

 private:
  engine::Table& t_;
  int depth_ = 0;
  std::string* collect_ = nullptr;
  bool seen_table_ = false;
};

// Reads nothing: the parse only proves the part well-formed.
class WellFormed : public SaxHandler {
 public:
  void on_start(std::string_view, const XmlAttrs&) override {}
  void on_end(std::string_view) override {}
};

}  // namespace

engine::Table parse_table_part(const std::string& xml, const std::string& part) {
  engine::Table t;
  TableHandler h(t);
  parse_xml(xml, part, h);
  if (!h.seen_table()) throw FormatError("表格部件 " + part + " 中没有表格");
  if (t.columns.empty() || static_cast<std::int32_t>(t.columns.size()) != t.ref.cols())
    throw FormatError("表格“" + t.display_name + "”的列数与区域不符");
  // What is kept as read: the filter's criteria, the sort state, the style and any
  // extensions, with the namespaces they may use.
  if (t.autofilter) t.autofilter = children_of(element_text(xml, "autoFilter"));
  t.sort_state = element_text(xml, "sortState");
  t.style = element_text(xml, "tableStyleInfo");
  const std::string root = element_text(xml, "table");
  if (std::size_t ext = root.rfind("<extLst"); ext != std::string::npos) {
    std::size_t end = root.rfind("</extLst>");
    if (end != std::string::npos && end > ext) t.extensions = root.substr(ext, end + 9 - ext);
  }
  const std::string start = root.substr(0, root.find('>'));
  for (std::size_t at = start.find(" xmlns:"); at != std::string::npos;
       at = start.find(" xmlns:", at + 1)) {
    std::size_t q1 = start.find('"', at),
                q2 = q1 == std::string::npos ? q1 : start.find('"', q1 + 1);
    if (q2 == std::string::npos) break;
    t.namespaces += start.substr(at, q2 + 1 - at);
  }
  return t;
}

void read_tables(ZipReader& zip, const std::vector<Relationship>& rels,
                 const std::vector<std::string>& rids, engine::Sheet& s,
                 std::vector<std::string>& unkept) {
  for (const std::string& rid : rids) {
    const Relationship* r = find_relationship(rels, rid);
    if (!r || r->external || r->type != "table" || !zip.has(r->target)) continue;
    try {
      s.tables.push_back(parse_table_part(zip.read(r->target), r->target));
    } catch (const FormatError&) {
      unkept.push_back("表格");
      continue;
    }
    // A table a data query fills names its query table part.
    for (const Relationship& q : read_relationships(zip, r->target)) {
      if (q.external || q.type != "queryTable" || !zip.has(q.target)) continue;
      try {
        std::string xml = zip.read(q.target);
        WellFormed check;
        parse_xml(xml, q.target, check);
        s.tables.back().query_table = std::move(xml);
      } catch (const FormatError&) {
        unkept.push_back("查询表“" + s.tables.back().display_name + "”");
      }
    }
  }
}

}  // namespace fileio
