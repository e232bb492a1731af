#include "fileio/carried_workbook_parts.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "fileio/carried_drawing_reader.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_extensions.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_external_link.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

constexpr const char* kTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kIdPrefix = "rIdKept";  // clear of the library's ids

bool is_carried_workbook_part(const Relationship& r) {
  return !r.external && (r.type == "externalLink" || r.type == "connections" ||
                         r.type == "customXml" || r.type == "person");
}

std::string users_word(const std::string& type) {
  return type == "connections"    ? "数据连接"
         : type == "externalLink" ? "外部链接"
         : type == "person"       ? "会话式批注的作者"
                                  : "自定义 XML";
}

std::string type_uri(const std::string& type) {
  if (type == "person") return "http://schemas.microsoft.com/office/2017/10/relationships/person";
  return kTypeBase + type;
}

// The relationships of the package itself a save keeps, with their full types. The
// workbook, its core and extended properties are written anew.
struct PackageType {
  const char* type;  // last segment, as read
  const char* uri;
  const char* word;  // in users' words
};
constexpr PackageType kPackageTypes[] = {
    {"custom-properties",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
     "自定义文档属性"},
    {"thumbnail", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
     "文件缩略图"},
    {"webextensiontaskpanes",
     "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes",
     "加载项任务窗格"},
};

// The entries the slicers' and timelines' code tells of (with their sheets' slicers).
bool slicer_caches_entry(const std::string& uri) {
  for (std::string_view known :
       {"{BBE1A952-AA13-448e-AADC-164F8A28A991}", "{46BE6895-7355-4a93-B00E-2C351335B9C9}",
        "{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}"})
    if (lower_ascii(uri) == lower_ascii(known)) return true;
  return false;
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
  for (const std::string& id : external_references) {
    auto link = std::find_if(out.links.begin(), out.links.end(),
                             [&](const engine::WorkbookParts::Link& l) { return l.id == id; });
    if (link == out.links.end()) continue;
    out.external_references.push_back(id);
    out.external_books.push_back(read_external_book(zip, link->target));
  }
  if (out.external_references.size() < external_references.size()) lost.push_back("外部链接");
  return out;
}

void read_package_parts(ZipReader& zip, engine::WorkbookParts& out,
                        std::vector<std::string>& lost) {
  for (const Relationship& r : read_relationships(zip, "")) {
    if (r.type == "officeDocument" || r.type == "core-properties" ||
        r.type == "extended-properties")
      continue;
    auto known = std::find_if(std::begin(kPackageTypes), std::end(kPackageTypes),
                              [&](const PackageType& t) { return r.type == t.type; });
    if (known == std::end(kPackageTypes)) {
      lost.push_back(fmt::format("文件包中的其他部件“{}”", engine::quote_input(r.target)));
      continue;
    }
    if (r.external || !zip.has(r.target)) continue;  // nothing there to keep
    std::vector<engine::CarriedPart> parts{{r.target, content_type_of(zip, r), zip.read(r.target)}};
    try {
      if (known->type != std::string_view("thumbnail")) check_part_parses(zip, r.target);
      for (auto& [type, p] : related_parts(zip, r.target)) parts.push_back(std::move(p));
    } catch (const FormatError&) {
      lost.push_back(known->word);
      continue;
    }
    for (auto& p : parts) out.parts.push_back(std::move(p));
    out.package_links.push_back({r.id, known->uri, r.target});
  }
}

void read_extension_lists(ZipReader& zip, const std::string& workbook_part,
                          const std::string& styles_part, engine::WorkbookParts& out,
                          std::vector<std::string>& lost) {
  for (ExtensionEntry& e : extension_entries(zip.read(workbook_part))) {
    if (slicer_caches_entry(e.uri)) continue;
    if (names_relationships(e.xml))
      lost.push_back("工作簿的扩展内容");
    else
      out.workbook_extensions.push_back(std::move(e.xml));
  }
  if (styles_part.empty() || !zip.has(styles_part)) return;
  for (ExtensionEntry& e : extension_entries(zip.read(styles_part))) {
    // Styles of slicers and timelines of the user's own name their formats by number,
    // and the formats are numbered anew.
    if (names_relationships(e.xml) || e.xml.find("dxfId") != std::string::npos)
      lost.push_back("切片器或日程表的自定义样式");
    else
      out.styles_extensions.push_back(std::move(e.xml));
  }
}

void insert_styles_extensions(ZipWriter& zip, const engine::WorkbookParts& parts) {
  if (parts.styles_extensions.empty()) return;
  std::string xml = zip.read("xl/styles.xml");
  std::string entries;
  for (const std::string& e : parts.styles_extensions) entries += e;
  if (!insert_extensions(xml, entries)) throw SaveError("无法写入样式");
  zip.put("xl/styles.xml", std::move(xml));
}

void insert_workbook_parts(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                           const engine::WorkbookParts& parts) {
  if (parts.empty()) return;
  for (const engine::CarriedPart& p : parts.parts) {
    zip.put(p.name, p.data);
    if (!p.content_type.empty()) add_content_type(types, "/" + p.name, p.content_type);
  }
  for (const auto& l : parts.links)
    add_relationship(zip, "xl/workbook.xml", kIdPrefix + l.id, type_uri(l.type), "/" + l.target);
  for (const auto& l : parts.package_links)
    add_relationship(zip, "", kIdPrefix + l.id, l.type, "/" + l.target);
  std::string entries;
  for (const std::string& e : parts.workbook_extensions) entries += e;
  if (!insert_extensions(workbook_xml, entries)) throw SaveError("无法写入工作簿");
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

void read_theme_part(ZipReader& zip, const std::string& part, engine::WorkbookParts& out,
                     std::vector<std::string>& lost) {
  if (part.empty() || !zip.has(part)) return;
  std::string xml = zip.read(part);
  const std::size_t root = root_start(xml);
  if (root == std::string::npos || local_name(element_name_at(xml, root)) != "theme") return;
  if (!read_relationships(zip, part).empty()) {
    lost.emplace_back("工作簿主题中的图片");
    return;
  }
  out.theme = std::move(xml);
}

void insert_theme(ZipWriter& zip, const engine::WorkbookParts& parts) {
  // The library always writes its theme under this name, with its content type.
  if (!parts.theme.empty()) zip.put("xl/theme/theme1.xml", parts.theme);
}

}  // namespace fileio
