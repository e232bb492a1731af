#include "fileio/carried_xml.hpp"

#include "fileio/xml_sax.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

namespace fileio {

namespace {

constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

bool is_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

std::string_view local_of(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool is_anchor_name(std::string_view local) {
  return local == "twoCellAnchor" || local == "oneCellAnchor" || local == "absoluteAnchor";
}

// The start of the first anchor element within [from, to), or npos.
std::size_t find_anchor(std::string_view xml, std::size_t from, std::size_t to) {
  for (std::size_t at = xml.find('<', from); at != std::string_view::npos && at < to;
       at = xml.find('<', at + 1)) {
    if (at + 1 < xml.size() && (xml[at + 1] == '/' || xml[at + 1] == '!' || xml[at + 1] == '?'))
      continue;
    if (is_anchor_name(local_of(element_name_at(xml, at)))) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string attribute_value(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || !is_space(tag[at - 1])) continue;
    std::size_t eq = at + name.size();
    if (eq + 1 >= tag.size() || tag[eq] != '=') continue;
    char quote = tag[eq + 1];
    std::size_t close = tag.find(quote, eq + 2);
    if (close == std::string_view::npos) return {};
    return std::string(tag.substr(eq + 2, close - eq - 2));
  }
  return {};
}

namespace {

// The text of <{p}name>...</{p}name> within [from, to), or npos bounds.
std::pair<std::size_t, std::size_t> child_text(std::string_view xml, std::string_view p,
                                               std::string_view name, std::size_t from,
                                               std::size_t to) {
  const std::string open = fmt::format("<{}{}>", p, name);
  const std::string close = fmt::format("</{}{}>", p, name);
  std::size_t o = xml.find(open, from);
  if (o == std::string_view::npos || o >= to) return {std::string_view::npos, 0};
  std::size_t c = xml.find(close, o);
  if (c == std::string_view::npos || c > to) return {std::string_view::npos, 0};
  return {o + open.size(), c};
}

std::int64_t number_in(std::string_view xml, std::pair<std::size_t, std::size_t> span) {
  if (span.first == std::string_view::npos) return 0;
  std::string_view s = xml.substr(span.first, span.second - span.first);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  std::int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The corner element <{p}from> or <{p}to> of the anchor at [at, end): its content span.
std::pair<std::size_t, std::size_t> corner_span(std::string_view xml, std::string_view p,
                                                std::string_view name, std::size_t at,
                                                std::size_t end) {
  return child_text(xml, p, name, at, end);
}

bool read_corner(std::string_view xml, std::string_view p, std::pair<std::size_t, std::size_t> c,
                 engine::AnchorCorner& out) {
  if (c.first == std::string_view::npos) return false;
  auto col = number_in(xml, child_text(xml, p, "col", c.first, c.second));
  auto row = number_in(xml, child_text(xml, p, "row", c.first, c.second));
  out.cell.col = static_cast<std::int32_t>(std::clamp<std::int64_t>(col + 1, 1, engine::kMaxCols));
  out.cell.row = static_cast<std::int32_t>(std::clamp<std::int64_t>(row + 1, 1, engine::kMaxRows));
  out.col_offset = number_in(xml, child_text(xml, p, "colOff", c.first, c.second));
  out.row_offset = number_in(xml, child_text(xml, p, "rowOff", c.first, c.second));
  return true;
}

std::string corner_xml(std::string_view p, const engine::AnchorCorner& c) {
  std::string out;
  auto add = [&](std::string_view name, std::int64_t v) {
    out.append("<").append(p).append(name).append(">").append(std::to_string(v));
    out.append("</").append(p).append(name).append(">");
  };
  add("col", c.cell.col - 1);
  add("colOff", c.col_offset);
  add("row", c.cell.row - 1);
  add("rowOff", c.row_offset);
  return out;
}

}  // namespace

std::string_view element_name_at(std::string_view xml, std::size_t at) {
  std::size_t b = at + 1, e = b;
  while (e < xml.size() && !is_space(xml[e]) && xml[e] != '>' && xml[e] != '/') ++e;
  return xml.substr(b, e - b);
}

std::size_t start_tag_end(std::string_view xml, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < xml.size(); ++i) {
    char ch = xml[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t element_end(std::string_view xml, std::size_t at) {
  int depth = 0;
  std::size_t i = at;
  while (i < xml.size()) {
    i = xml.find('<', i);
    if (i == std::string_view::npos) return i;
    auto skip_to = [&](std::string_view end) {
      std::size_t e = xml.find(end, i);
      return e == std::string_view::npos ? e : e + end.size();
    };
    if (xml.compare(i, 4, "<!--") == 0) {
      i = skip_to("-->");
    } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
      i = skip_to("]]>");
    } else if (xml.compare(i, 2, "<?") == 0) {
      i = skip_to("?>");
    } else if (xml.compare(i, 2, "</") == 0) {
      i = skip_to(">");
      if (--depth == 0) return i;
    } else {
      std::size_t end = start_tag_end(xml, i);
      if (end == std::string_view::npos) return end;
      if (xml[end - 2] != '/') {
        ++depth;
      } else if (depth == 0) {
        return end;
      }
      i = end;
    }
    if (i == std::string_view::npos) return i;
  }
  return std::string_view::npos;
}

std::size_t root_start(std::string_view xml) {
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 2, "<?") == 0 || xml.compare(at, 2, "<!") == 0) continue;
    return at;
  }
  return std::string_view::npos;
}

std::vector<std::pair<std::size_t, std::size_t>> child_elements(std::string_view xml,
                                                                std::size_t at) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = start_tag_end(xml, at);
  if (i == std::string_view::npos || xml[i - 2] == '/') return out;
  while (i < xml.size()) {
    i = xml.find('<', i);
    if (i == std::string_view::npos || xml.compare(i, 2, "</") == 0) break;
    if (xml.compare(i, 2, "<!") == 0 || xml.compare(i, 2, "<?") == 0) {
      i = xml.find('>', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    std::size_t end = element_end(xml, i);
    if (end == std::string_view::npos) break;
    out.emplace_back(i, end);
    i = end;
  }
  return out;
}

void set_attribute(std::string& xml, std::size_t at, std::string_view name,
                   std::string_view value) {
  const std::size_t end = start_tag_end(xml, at);
  if (end == std::string::npos) return;
  const std::string_view tag = std::string_view(xml).substr(at, end - at);
  const std::string needle = std::string(" ").append(name).append("=");
  if (auto p = tag.find(needle); p != std::string_view::npos && p + needle.size() < tag.size()) {
    const std::size_t b = at + p + needle.size() + 1;
    const std::size_t e = xml.find(xml[b - 1], b);
    xml.replace(b, e - b, value);
    return;
  }
  const std::size_t insert_at = xml[end - 2] == '/' ? end - 2 : end - 1;
  xml.insert(insert_at, std::string(" ").append(name).append("=\"").append(value).append("\""));
}

std::size_t find_element(std::string_view xml, std::string_view local) {
  for (std::size_t at = xml.find(local); at != std::string_view::npos;
       at = xml.find(local, at + 1)) {
    if (at == 0 || (xml[at - 1] != '<' && xml[at - 1] != ':')) continue;
    const std::size_t after = at + local.size();
    if (after >= xml.size() || !(is_space(xml[after]) || xml[after] == '>' || xml[after] == '/'))
      continue;
    const std::size_t open = xml[at - 1] == '<' ? at - 1 : xml.rfind('<', at);
    if (open != std::string_view::npos && xml[open + 1] != '/') return open;
  }
  return std::string_view::npos;
}

namespace {

class TextOnly : public SaxHandler {
 public:
  std::string text;
  void on_start(std::string_view, const XmlAttrs&) override {}
  void on_end(std::string_view) override {}
  void on_text(std::string_view s) override { text.append(s); }
};

}  // namespace

std::string unescape_xml(std::string_view text) {
  TextOnly h;
  parse_xml(fmt::format("<t>{}</t>", text), "text", h);
  return h.text;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string prefix_of(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(qname.substr(0, colon + 1));
}

std::set<std::string> relationship_prefixes(std::string_view xml) {
  std::set<std::string> out;
  const std::string needle = fmt::format("=\"{}\"", kRelationshipsNs);
  for (std::size_t at = xml.find(needle); at != std::string_view::npos;
       at = xml.find(needle, at + 1)) {
    std::size_t b = at;
    while (b > 0 && !is_space(xml[b - 1])) --b;
    std::string_view name = xml.substr(b, at - b);
    if (name.rfind("xmlns:", 0) == 0) out.insert(std::string(name.substr(6)) + ":");
  }
  return out;
}

std::string namespace_declarations(std::string_view xml, std::size_t at) {
  std::string_view tag = xml.substr(at, start_tag_end(xml, at) - at);
  std::string out;
  for (std::size_t i = tag.find("xmlns"); i != std::string_view::npos;
       i = tag.find("xmlns", i + 1)) {
    if (i == 0 || !is_space(tag[i - 1])) continue;
    std::size_t eq = tag.find('=', i);
    if (eq == std::string_view::npos || eq + 1 >= tag.size()) break;
    std::size_t close = tag.find(tag[eq + 1], eq + 2);
    if (close == std::string_view::npos) break;
    out.append(" ").append(tag.substr(i, close + 1 - i));
    i = close;
  }
  return out;
}

bool read_anchor(std::string_view xml, engine::DrawingAnchor& out) {
  std::size_t at = find_anchor(xml, 0, xml.size());
  if (at == std::string_view::npos) return false;
  std::size_t end = element_end(xml, at);
  if (end == std::string_view::npos) return false;
  std::string_view name = element_name_at(xml, at);
  std::string p = prefix_of(name);
  std::string_view local = local_of(name);
  out.xml = std::string(xml);
  if (local == "absoluteAnchor") {
    out.kind = engine::AnchorKind::Absolute;
  } else if (local == "oneCellAnchor") {
    out.kind = engine::AnchorKind::OneCell;
  } else {
    std::string edit_as = attribute_value(xml.substr(at, start_tag_end(xml, at) - at), "editAs");
    out.kind = edit_as == "oneCell"    ? engine::AnchorKind::OneCell
               : edit_as == "absolute" ? engine::AnchorKind::Absolute
                                       : engine::AnchorKind::TwoCell;
  }
  if (local == "absoluteAnchor") return true;
  if (!read_corner(xml, p, corner_span(xml, p, "from", at, end), out.from)) return false;
  if (!read_corner(xml, p, corner_span(xml, p, "to", at, end), out.to)) out.to = out.from;
  return true;
}

std::string anchor_xml(const engine::DrawingAnchor& a) {
  // An alternate content wrapping holds the anchor twice (its choice and its
  // fallback, as slicers are written): both move.
  std::string_view xml = a.xml;
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = find_anchor(xml, 0, xml.size()); at != std::string_view::npos;
       at = find_anchor(xml, done, xml.size())) {
    const std::size_t end = element_end(xml, at);
    if (end == std::string_view::npos) break;
    const std::string p = prefix_of(element_name_at(xml, at));
    auto from = corner_span(xml, p, "from", at, end);
    if (from.first == std::string_view::npos) break;
    auto to = corner_span(xml, p, "to", from.second, end);
    out.append(xml.substr(done, from.first - done));
    out += corner_xml(p, a.from);
    if (to.first == std::string_view::npos) {
      done = from.second;
    } else {
      out.append(xml.substr(from.second, to.first - from.second));
      out += corner_xml(p, a.to);
      done = to.second;
    }
    out.append(xml.substr(done, end - done));
    done = end;
  }
  out.append(xml.substr(done));
  return out;
}

namespace {

// The prefix of the first child of a corner: its parts may be named in another
// namespace than the corner itself.
std::string first_child_prefix(std::string_view xml, std::pair<std::size_t, std::size_t> span) {
  std::size_t at = xml.find('<', span.first);
  return at == std::string_view::npos || at >= span.second ? std::string()
                                                           : prefix_of(element_name_at(xml, at));
}

}  // namespace

bool read_object_anchor(std::string_view xml, engine::DrawingAnchor& out) {
  const std::size_t at = find_element(xml, "anchor");
  if (at == std::string_view::npos) return false;
  const std::size_t end = element_end(xml, at);
  if (end == std::string_view::npos) return false;
  const std::string p = prefix_of(element_name_at(xml, at));
  const auto from = corner_span(xml, p, "from", at, end);
  const auto to = corner_span(xml, p, "to", at, end);
  if (from.first == std::string_view::npos || to.first == std::string_view::npos) return false;
  const std::string q = first_child_prefix(xml, from);
  if (!read_corner(xml, q, from, out.from) || !read_corner(xml, q, to, out.to)) return false;
  const std::string tag(xml.substr(at, start_tag_end(xml, at) - at));
  const bool moves = attribute_value(tag, "moveWithCells") == "1" ||
                     attribute_value(tag, "moveWithCells") == "true";
  const bool sizes = attribute_value(tag, "sizeWithCells") == "1" ||
                     attribute_value(tag, "sizeWithCells") == "true";
  out.kind = moves && sizes ? engine::AnchorKind::TwoCell
             : moves        ? engine::AnchorKind::OneCell
                            : engine::AnchorKind::Absolute;
  return true;
}

std::string object_anchor_xml(std::string_view xml, const engine::DrawingAnchor& a) {
  const std::size_t at = find_element(xml, "anchor");
  if (at == std::string_view::npos) return std::string(xml);
  const std::size_t end = element_end(xml, at);
  const std::string p = prefix_of(element_name_at(xml, at));
  const auto from = corner_span(xml, p, "from", at, end);
  const auto to = corner_span(xml, p, "to", from.second, end);
  if (from.first == std::string_view::npos || to.first == std::string_view::npos)
    return std::string(xml);
  const std::string q = first_child_prefix(xml, from);
  std::string out(xml.substr(0, from.first));
  out += corner_xml(q, a.from);
  out.append(xml.substr(from.second, to.first - from.second));
  out += corner_xml(q, a.to);
  out.append(xml.substr(to.second));
  return out;
}

std::string rename_relationship_ids(std::string_view xml, const std::set<std::string>& prefixes,
                                    const std::set<std::string>& ids, std::string_view id_prefix) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t i = 1; i < xml.size(); ++i) {
    if (!is_space(xml[i - 1])) continue;
    for (const std::string& p : prefixes) {
      if (xml.compare(i, p.size(), p) != 0) continue;
      std::size_t j = i + p.size();
      while (j < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[j])) || xml[j] == '_'))
        ++j;
      if (j + 1 >= xml.size() || xml[j] != '=' || (xml[j + 1] != '"' && xml[j + 1] != '\''))
        continue;
      std::size_t close = xml.find(xml[j + 1], j + 2);
      if (close == std::string_view::npos) continue;
      if (ids.count(std::string(xml.substr(j + 2, close - j - 2))) == 0) continue;
      out.append(xml.substr(done, j + 2 - done)).append(id_prefix);
      done = j + 2;
      i = close;
      break;
    }
  }
  out.append(xml.substr(done));
  return out;
}

}  // namespace fileio
