#include "fileio/carried_workbook_parts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr const char* kTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kIdPrefix = "rIdKept";  // clear of the library's ids

bool is_carried_workbook_part(const Relationship& r) {
  return !r.external &&
         (r.type == "externalLink" || r.type == "connections" || r.type == "customXml");
}

std::string users_word(const std::string& type) {
  return type == "connections" ? "数据连接" : type == "externalLink" ? "外部链接" : "自定义 XML";
}

}  // namespace

engine::WorkbookParts read_workbook_parts(ZipReader& zip, const std::vector<Relationship>& wb_rels,
                                          const std::vector<std::string>& external_references,
                                          std::vector<std::string>& lost) {
  engine::WorkbookParts out;
  auto held = [&](const std::string& name) {
    return std::any_of(out.parts.begin(), out.parts.end(),
                       [&](const engine::CarriedPart& p) { return p.name == name; });
  };
  for (const Relationship& r : wb_rels) {
    if (!is_carried_workbook_part(r)) continue;
    if (!zip.has(r.target)) {
      lost.push_back(users_word(r.type));
      continue;
    }
    if (!held(r.target)) {
      std::vector<engine::CarriedPart> parts{
          {r.target, content_type_of(zip, r), zip.read(r.target)}};
      try {
        check_part_parses(zip, r.target);
        for (auto& [type, p] : related_parts(zip, r.target))
          if (!held(p.name)) parts.push_back(std::move(p));
      } catch (const FormatError&) {
        lost.push_back(users_word(r.type));
        continue;
      }
      for (auto& p : parts) out.parts.push_back(std::move(p));
    }
    out.links.push_back({r.id, r.type, r.target});
  }
  for (const std::string& id : external_references)
    if (std::any_of(out.links.begin(), out.links.end(),
                    [&](const engine::WorkbookParts::Link& l) { return l.id == id; }))
      out.external_references.push_back(id);
  if (out.external_references.size() < external_references.size()) lost.push_back("外部链接");
  return out;
}

void insert_workbook_parts(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                           const engine::WorkbookParts& parts) {
  if (parts.empty()) return;
  for (const engine::CarriedPart& p : parts.parts) {
    zip.put(p.name, p.data);
    if (!p.content_type.empty()) add_content_type(types, "/" + p.name, p.content_type);
  }
  for (const auto& l : parts.links)
    add_relationship(zip, "xl/workbook.xml", kIdPrefix + l.id, kTypeBase + l.type, "/" + l.target);
  if (parts.external_references.empty()) return;
  std::string refs = "<externalReferences>";
  for (const std::string& id : parts.external_references)
    refs += fmt::format("<externalReference r:id=\"{}{}\"/>", kIdPrefix, id);
  refs += "</externalReferences>";
  // The workbook's children come in a fixed order: the list before these.
  std::size_t at = std::string::npos;
  for (const char* next :
       {"<definedNames", "<calcPr", "<oleSize", "<customWorkbookViews", "<pivotCaches",
        "<smartTagPr", "<fileRecoveryPr", "<webPublishing", "<extLst", "</workbook>"})
    at = std::min(at, workbook_xml.find(next));
  if (at == std::string::npos) throw SaveError("无法写入外部链接");
  workbook_xml.insert(at, refs);
}

}  // namespace fileio
