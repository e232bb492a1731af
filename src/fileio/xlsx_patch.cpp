#include "fileio/xlsx_patch.hpp"

#include <fmt/format.h>

#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

std::size_t find_start(const std::string& xml, std::string_view tag, std::size_t from) {
  std::string open(1, '<');
  open += tag;
  for (std::size_t at = xml.find(open, from); at != std::string::npos;
       at = xml.find(open, at + 1)) {
    char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next == ' ' || next == '/' || next == '>') return at;
  }
  return std::string::npos;
}

}  // namespace

bool replace_element(std::string& xml, std::string_view tag, std::string_view replacement) {
  std::size_t start = find_start(xml, tag, 0);
  if (start == std::string::npos) return false;
  std::size_t gt = xml.find('>', start);
  if (gt == std::string::npos) return false;
  std::size_t end = gt + 1;
  if (xml[gt - 1] != '/') {
    const std::string close = fmt::format("</{}>", tag);
    std::size_t c = xml.find(close, gt);
    if (c == std::string::npos) return false;
    end = c + close.size();
  }
  xml.replace(start, end - start, replacement);
  return true;
}

bool replace_children(std::string& xml, std::string_view tag, std::string_view children) {
  std::size_t start = find_start(xml, tag, 0);
  if (start == std::string::npos) return false;
  std::size_t gt = xml.find('>', start);
  if (gt == std::string::npos) return false;
  const std::string close = fmt::format("</{}>", tag);
  if (xml[gt - 1] == '/') {
    xml.replace(gt - 1, 2, fmt::format(">{}{}", children, close));
    return true;
  }
  std::size_t c = xml.find(close, gt);
  if (c == std::string::npos) return false;
  xml.replace(gt + 1, c - gt - 1, children);
  return true;
}

void fix_cells(std::string& xml, const std::unordered_map<std::string, CellFix>& fixes) {
  if (fixes.empty()) return;
  std::string out;
  out.reserve(xml.size() + fixes.size() * 8);
  std::size_t done = 0;  // xml before this is in out
  const std::string_view open = "<c r=\"";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    std::size_t ref_start = at + open.size();
    std::size_t ref_end = xml.find('"', ref_start);
    if (ref_end == std::string::npos) break;
    auto fix = fixes.find(xml.substr(ref_start, ref_end - ref_start));
    if (fix == fixes.end()) continue;
    std::size_t gt = xml.find('>', ref_end);
    if (gt == std::string::npos || xml[gt - 1] == '/') continue;
    std::size_t close = xml.find("</c>", gt);
    if (close == std::string::npos) break;
    // Start tag without its type; the fix sets its own.
    std::string tag = xml.substr(at, gt - at);
    if (auto t = tag.find(" t=\""); t != std::string::npos) {
      std::size_t q = tag.find('"', t + 4);
      tag.erase(t, q == std::string::npos ? std::string::npos : q + 1 - t);
    }
    if (!fix->second.type.empty()) tag += " t=\"" + fix->second.type + "\"";
    std::string inner = xml.substr(gt + 1, close - gt - 1);
    std::string formula;
    if (!fix->second.drop_formula) {
      std::size_t f = inner.find("<f");
      std::size_t f_end = inner.find("</f>");
      if (f != std::string::npos && f_end != std::string::npos) {
        formula = inner.substr(f, f_end + 4 - f);
      } else if (f != std::string::npos) {
        std::size_t g = inner.find("/>", f);
        if (g != std::string::npos) formula = inner.substr(f, g + 2 - f);
      }
    }
    out.append(xml, done, at - done);
    out += tag + ">" + formula;
    if (fix->second.inline_text)
      out += "<is><t xml:space=\"preserve\">" + fix->second.value + "</t></is></c>";
    else
      out += "<v>" + fix->second.value + "</v></c>";
    done = close + 4;
    at = close;
  }
  out.append(xml, done, std::string::npos);
  xml = std::move(out);
}

std::size_t sheet_tail(std::string_view sheet_xml) {
  const std::size_t end = sheet_xml.rfind("</");
  if (end == std::string::npos) return end;
  constexpr std::string_view kClose = "</extLst>";
  if (end < kClose.size() || sheet_xml.substr(end - kClose.size(), kClose.size()) != kClose)
    return end;
  // The list's own start: the last "<extLst" opening that is not nested in it.
  std::size_t depth = 0, at = end - kClose.size();
  while (true) {
    const std::size_t open = sheet_xml.rfind("<extLst", at == 0 ? 0 : at - 1);
    const std::size_t close = at == 0 ? std::string_view::npos : sheet_xml.rfind(kClose, at - 1);
    if (open == std::string_view::npos) return end;
    if (close != std::string_view::npos && close > open) {
      ++depth;  // a nested list closes before this opening
      at = close;
      continue;
    }
    const std::size_t gt = sheet_xml.find('>', open);
    if (gt != std::string_view::npos && sheet_xml[gt - 1] == '/') {
      at = open;  // an empty list of its own: opens and closes
      continue;
    }
    if (depth == 0) return open;
    --depth;
    at = open;
  }
}

bool use_1904_dates(std::string& workbook_xml) {
  std::size_t at = workbook_xml.find("<workbookPr");
  if (at == std::string::npos) return false;
  workbook_xml.insert(at + std::string_view("<workbookPr").size(), " date1904=\"1\"");
  return true;
}

bool make_very_hidden(std::string& workbook_xml, std::string_view sheet_name) {
  // libxlsxwriter escapes attribute values the way xml_escape does for these
  // characters, so the escaped name matches exactly.
  std::string esc;
  for (char ch : sheet_name) {
    switch (ch) {
      case '&':
        esc += "&amp;";
        break;
      case '<':
        esc += "&lt;";
        break;
      case '>':
        esc += "&gt;";
        break;
      case '"':
        esc += "&quot;";
        break;
      default:
        esc += ch;
    }
  }
  std::string needle = "name=\"" + esc + "\"";
  for (std::size_t at = workbook_xml.find(needle); at != std::string::npos;
       at = workbook_xml.find(needle, at + 1)) {
    std::size_t open = workbook_xml.rfind('<', at);
    if (open == std::string::npos || workbook_xml.compare(open, 7, "<sheet ") != 0) continue;
    std::size_t close = workbook_xml.find('>', at);
    std::size_t state = workbook_xml.find("state=\"hidden\"", open);
    if (state == std::string::npos || state > close) return false;
    workbook_xml.replace(state, 14, "state=\"veryHidden\"");
    return true;
  }
  return false;
}

void add_content_type(std::string& types_xml, std::string_view part_name,
                      std::string_view content_type) {
  std::string o = "<Override PartName=\"" + xml_escape(part_name) + "\" ContentType=\"" +
                  xml_escape(content_type) + "\"/>";
  auto end = types_xml.rfind("</Types>");
  if (end == std::string::npos) return;
  types_xml.insert(end, o);
}

}  // namespace fileio
