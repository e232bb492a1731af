#include "fileio/package_builder.hpp"

#include "fileio/test_util.hpp"

namespace {
const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
}  // namespace

std::string relationships_xml(const std::vector<std::pair<std::string, std::string>>& list) {
  std::string r =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int n = 1;
  for (const auto& [type, target] : list)
    r += "<Relationship Id=\"rId" + std::to_string(n++) + "\" Type=\"" + kRel + "/" + type +
         "\" Target=\"" + target + "\"/>";
  return r + "</Relationships>";
}

std::string sheet_xml(const std::string& rows, const std::string& after,
                      const std::string& before) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
         "\" xmlns:r=\"" + kRel + "\">" + before + "<sheetData>" + rows + "</sheetData>" + after +
         "</worksheet>";
}

std::vector<std::pair<std::string, std::string>> package_entries(const PackageSpec& spec) {
  std::vector<std::pair<std::string, std::string>> e;
  e.emplace_back("[Content_Types].xml",
                 "<?xml version=\"1.0\"?><Types "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  e.emplace_back("_rels/.rels",
                 std::string("<?xml version=\"1.0\"?><Relationships "
                             "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                             "relationships\"><Relationship Id=\"rId1\" Type=\"") +
                     kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  std::string wb = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain +
                   "\" xmlns:r=\"" + kRel + "\">" + spec.book_views + "<sheets>";
  std::string rels =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int rid = 1;
  auto rel = [&](const std::string& type, const std::string& target) {
    std::string id = "rId" + std::to_string(rid++);
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" +
            target + "\"/>";
    return id;
  };
  for (std::size_t i = 0; i < spec.sheets.size(); ++i) {
    const auto& s = spec.sheets[i];
    std::string target = "worksheets/sheet" + std::to_string(i + 1) + ".xml";
    std::string id = rel("worksheet", target);
    wb += "<sheet name=\"" + s.name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id +
          "\"" + (s.state.empty() ? "" : " state=\"" + s.state + "\"") + "/>";
  }
  wb += "</sheets>" + spec.workbook_extra + "</workbook>";
  if (!spec.shared_strings.empty()) rel("sharedStrings", "sharedStrings.xml");
  if (!spec.styles.empty()) rel("styles", "styles.xml");
  for (const auto& [type, target] : spec.extra_workbook_rels) rel(type, target);
  rels += "</Relationships>";
  e.emplace_back("xl/workbook.xml", wb);
  e.emplace_back("xl/_rels/workbook.xml.rels", rels);
  if (!spec.shared_strings.empty()) e.emplace_back("xl/sharedStrings.xml", spec.shared_strings);
  if (!spec.styles.empty()) e.emplace_back("xl/styles.xml", spec.styles);
  for (std::size_t i = 0; i < spec.sheets.size(); ++i) {
    const auto& s = spec.sheets[i];
    std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    e.emplace_back(part, s.xml);
    if (!s.rels.empty()) {
      std::string r =
          "<?xml version=\"1.0\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
      int n = 1;
      for (const auto& [type, target] : s.rels)
        r += "<Relationship Id=\"rId" + std::to_string(n++) + "\" Type=\"" + kRel + "/" + type +
             "\" Target=\"" + target + "\"/>";
      r += "</Relationships>";
      e.emplace_back("xl/worksheets/_rels/sheet" + std::to_string(i + 1) + ".xml.rels", r);
    }
  }
  for (const auto& p : spec.extra_parts) e.push_back(p);
  return e;
}

std::string make_package(const PackageSpec& spec) {
  return make_zip(package_entries(spec));
}

std::string patched_package(const PackageSpec& spec, const std::string& from,
                            const std::string& to) {
  auto entries = package_entries(spec);
  for (auto& [name, data] : entries)
    if (auto at = data.find(from); at != std::string::npos) data.replace(at, from.size(), to);
  return make_zip(entries);
}

std::string text_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
