#include "fileio/xlsx_comments_writer.hpp"

#include <fmt/format.h>

#include "fileio/package.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

// The part the sheet's comments relationship names, "" when there is none.
std::string comments_part(ZipWriter& zip, const std::string& sheet_part) {
  const std::string rels_name = rels_part(sheet_part);
  if (!zip.has(rels_name)) return {};
  const std::string rels = zip.read(rels_name);
  const std::size_t type = rels.find("/relationships/comments\"");
  if (type == std::string::npos) return {};
  const std::size_t open = rels.rfind('<', type);
  const std::size_t close = rels.find('>', type);
  const std::size_t target = rels.find("Target=\"", open);
  if (open == std::string::npos || target == std::string::npos || target > close) return {};
  const std::size_t start = target + 8;
  const std::size_t end = rels.find('"', start);
  return resolve_target(sheet_part, rels.substr(start, end - start));
}

}  // namespace

std::string comment_runs_xml(const std::vector<engine::CommentRun>& runs) {
  std::string out;
  for (const engine::CommentRun& r : runs) {
    out += "<r>";
    if (!r.font.empty()) out.append("<rPr>").append(r.font).append("</rPr>");
    out.append("<t xml:space=\"preserve\">").append(xml_escape(r.text)).append("</t></r>");
  }
  return out;
}

bool patch_comment_texts(ZipWriter& zip, const std::string& sheet_part,
                         const std::map<std::string, std::string>& texts) {
  if (texts.empty()) return true;
  const std::string part = comments_part(zip, sheet_part);
  if (part.empty() || !zip.has(part)) return false;
  std::string xml = zip.read(part);
  for (const auto& [ref, text] : texts) {
    const std::size_t at = xml.find(fmt::format("<comment ref=\"{}\"", ref));
    if (at == std::string::npos) return false;
    const std::size_t open = xml.find("<text>", at);
    const std::size_t close = xml.find("</text>", at);
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    xml.replace(open + 6, close - open - 6, text);
  }
  zip.put(part, std::move(xml));
  return true;
}

}  // namespace fileio
