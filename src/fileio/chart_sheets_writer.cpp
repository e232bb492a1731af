#include "fileio/chart_sheets_writer.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "fileio/carried_xml.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_names.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr const char* kAppPart = "docProps/app.xml";

constexpr const char* kChartSheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
constexpr const char* kChartSheetContent =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";
constexpr const char* kWorkbookPart = "xl/workbook.xml";

// `attr="n"` made `attr="index[n]"` wherever it stands.
void renumber(std::string& xml, std::string_view attr, const std::vector<std::size_t>& index) {
  const std::string needle = std::string(" ").append(attr).append("=\"");
  for (std::size_t at = xml.find(needle); at != std::string::npos; at = xml.find(needle, at + 1)) {
    std::size_t b = at + needle.size();
    std::size_t e = xml.find('"', b);
    if (e == std::string::npos) return;
    std::size_t n = 0;
    bool digits = e > b;
    for (std::size_t i = b; i < e; ++i) {
      digits = digits && xml[i] >= '0' && xml[i] <= '9';
      if (digits) n = n * 10 + static_cast<std::size_t>(xml[i] - '0');
    }
    if (!digits || n >= index.size()) continue;
    xml.replace(b, e - b, std::to_string(index[n]));
  }
}

// `xml` with the size of the vector starting at `at` grown by `more`; false when it
// has none.
bool grow_vector(std::string& xml, std::size_t at, std::size_t more) {
  const std::string key = "size=\"";
  const std::size_t k = xml.find(key, at), gt = xml.find('>', at);
  if (k == std::string::npos || k > gt) return false;
  const std::size_t b = k + key.size(), e = xml.find('"', b);
  const std::size_t size = std::strtoul(xml.c_str() + b, nullptr, 10);
  xml.replace(b, e - b, std::to_string(size + more));
  return true;
}

// The document's statistics (docProps/app.xml) count and name the chart sheets too,
// after the worksheets, as spreadsheets list them. Left as it is when its shape is
// not the one the library writes.
std::string app_properties_with(std::string xml, const std::vector<ChartSheetXml>& sheets) {
  constexpr std::string_view kWorksheets = "<vt:lpstr>Worksheets</vt:lpstr></vt:variant>";
  constexpr std::string_view kCount = "<vt:variant><vt:i4>";
  const std::size_t pairs = xml.find("<HeadingPairs><vt:vector ");
  const std::size_t titles = xml.find("<TitlesOfParts><vt:vector ");
  const std::size_t heading = xml.find(kWorksheets);
  if (pairs == std::string::npos || titles == std::string::npos || heading == std::string::npos ||
      xml.compare(heading + kWorksheets.size(), kCount.size(), kCount) != 0)
    return xml;
  const std::size_t count_at = heading + kWorksheets.size() + kCount.size();
  const std::size_t worksheets = std::strtoul(xml.c_str() + count_at, nullptr, 10);
  const std::size_t pair_end = xml.find("</vt:variant>", count_at);
  // The chart sheets' titles follow the worksheets' own.
  std::size_t after = xml.find('>', titles + 15) + 1;
  for (std::size_t i = 0; i < worksheets && after != std::string::npos; ++i) {
    after = xml.find("</vt:lpstr>", after);
    if (after != std::string::npos) after += 11;
  }
  if (pair_end == std::string::npos || after == std::string::npos) return xml;
  std::string names;
  for (const ChartSheetXml& c : sheets) names += "<vt:lpstr>" + xml_escape(c.name) + "</vt:lpstr>";
  xml.insert(after, names);
  grow_vector(xml, titles + 15, sheets.size());
  xml.insert(pair_end + 13,
             fmt::format("<vt:variant><vt:lpstr>Charts</vt:lpstr></vt:variant><vt:variant>"
                         "<vt:i4>{}</vt:i4></vt:variant>",
                         sheets.size()));
  grow_vector(xml, pairs + 14, 2);
  return xml;
}

}  // namespace

std::vector<ChartSheetXml> chart_sheets_xml(const engine::Workbook& wb) {
  std::vector<ChartSheetXml> out;
  for (const engine::ChartSheet& c : wb.chart_sheets) {
    ChartSheetXml x;
    x.state = c.state;
    x.xml = c.xml;
    x.position = c.after == engine::kNoSheet ? 0 : wb.sheet_count();
    if (engine::Sheet* after = wb.find_sheet_id(c.after)) x.position = wb.index_of(*after) + 1;
    // A worksheet added since may have taken the name.
    x.name = c.name;
    for (int n = 2;; ++n) {
      bool taken = wb.find_sheet(x.name) != nullptr;
      for (const ChartSheetXml& other : out)
        taken = taken || lower_ascii(other.name) == lower_ascii(x.name);
      if (!taken) break;
      x.name = fmt::format("{} ({})", c.name, n);
    }
    x.drawing = carried_drawing_xml(c.drawing, wb, wb.sheet_count() + out.size() + 1);
    x.names = &c.names;
    out.push_back(std::move(x));
  }
  std::stable_sort(out.begin(), out.end(), [](const ChartSheetXml& a, const ChartSheetXml& b) {
    return a.position < b.position;
  });
  return out;
}

void insert_chart_sheets(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                         const std::vector<ChartSheetXml>& sheets) {
  if (sheets.empty()) return;
  std::size_t list = workbook_xml.find("<sheets>");
  if (list == std::string::npos) throw SaveError("无法写入图表工作表");
  std::vector<std::string> worksheets;
  for (const auto& [b, e] : child_elements(workbook_xml, list))
    worksheets.push_back(workbook_xml.substr(b, e - b));
  // Where each worksheet of the library's numbering now stands.
  std::vector<std::size_t> index(worksheets.size());
  std::string entries;
  std::vector<NameElement> names;  // local to the chart sheets, at their places
  std::size_t next = 0, written = 0;
  for (std::size_t i = 0; i <= worksheets.size(); ++i) {
    for (; next < sheets.size() && sheets[next].position <= i; ++next, ++written) {
      const ChartSheetXml& c = sheets[next];
      if (c.names)
        for (const engine::DefinedName& d : *c.names)
          names.push_back(name_element(d, static_cast<long>(written)));
      const std::string part = fmt::format("xl/chartsheets/kept{}_sheet.xml", next + 1);
      const std::string rid = fmt::format("rIdKeptSheet{}", next + 1);
      std::string xml = c.xml;
      insert_carried_drawing(zip, part, xml, types, c.drawing);
      zip.put(part, std::move(xml));
      add_content_type(types, "/" + part, kChartSheetContent);
      add_relationship(zip, kWorkbookPart, rid, kChartSheetType, "/" + part);
      entries += fmt::format("<sheet name=\"{}\" sheetId=\"{}\"{} r:id=\"{}\"/>",
                             xml_escape(c.name), worksheets.size() + next + 1,
                             c.state.empty() ? "" : " state=\"" + c.state + "\"", rid);
    }
    if (i == worksheets.size()) break;
    index[i] = written++;
    entries += worksheets[i];
  }
  if (!replace_children(workbook_xml, "sheets", entries)) throw SaveError("无法写入图表工作表");
  for (const char* attr : {"localSheetId", "activeTab", "firstSheet"})
    renumber(workbook_xml, attr, index);
  if (!insert_defined_names(workbook_xml, names)) throw SaveError("无法写入名称");
  if (zip.has(kAppPart)) zip.put(kAppPart, app_properties_with(zip.read(kAppPart), sheets));
}

}  // namespace fileio
