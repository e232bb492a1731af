#include "fileio/carried_sheet_elements.hpp"

#include <algorithm>
#include <utility>

#include "fileio/carried_drawing_writer.hpp"
#include "fileio/carried_xml.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

namespace {

// The children that may follow the cells, in the order the format gives them.
constexpr std::string_view kOrder[] = {
    "sheetCalcPr",
    "sheetProtection",
    "protectedRanges",
    "scenarios",
    "autoFilter",
    "sortState",
    "dataConsolidate",
    "customSheetViews",
    "mergeCells",
    "phoneticPr",
    "conditionalFormatting",
    "dataValidations",
    "hyperlinks",
    "printOptions",
    "pageMargins",
    "pageSetup",
    "headerFooter",
    "rowBreaks",
    "colBreaks",
    "customProperties",
    "cellWatches",
    "ignoredErrors",
    "smartTags",
    "drawing",
    "legacyDrawing",
    "legacyDrawingHF",
    "drawingHF",
    "picture",
    "oleObjects",
    "controls",
    "webPublishItems",
    "tableParts",
    "extLst",
};

std::size_t rank(std::string_view name) {
  return static_cast<std::size_t>(std::find(std::begin(kOrder), std::end(kOrder), name) -
                                  std::begin(kOrder));
}

// The top-level elements after the cells: (start, end) each.
std::vector<std::pair<std::size_t, std::size_t>> after_cells(std::string_view xml) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t i = xml.rfind("</sheetData>");
  if (i == std::string_view::npos) {
    i = xml.find("<sheetData");
    if (i == std::string_view::npos) return out;
    i = start_tag_end(xml, i);  // <sheetData/>
  } else {
    i += std::string_view("</sheetData>").size();
  }
  while (i < xml.size()) {
    i = xml.find('<', i);
    if (i == std::string_view::npos || xml.compare(i, 2, "</") == 0) break;
    if (xml.compare(i, 2, "<!") == 0 || xml.compare(i, 2, "<?") == 0) {
      i = xml.find('>', i);
      continue;
    }
    const std::size_t end = element_end(xml, i);
    if (end == std::string_view::npos) break;
    out.emplace_back(i, end);
    i = end;
  }
  return out;
}

}  // namespace

SheetElement sheet_element(std::string_view name) {
  for (std::string_view n : {"protectedRanges", "dataConsolidate", "cellWatches", "ignoredErrors",
                             "smartTags", "webPublishItems"})
    if (name == n) return SheetElement::Carried;
  for (std::string_view n :
       {"customSheetViews", "customProperties", "legacyDrawingHF", "drawingHF"})
    if (name == n) return SheetElement::Lost;
  // The cells' extent and the calculation flags are written anew; the remembered state
  // of the last sort and how phonetic guides show change nothing the user sees in the
  // cells here.
  for (std::string_view n : {"dimension", "sheetCalcPr", "sortState", "phoneticPr"})
    if (name == n) return SheetElement::Dropped;
  return SheetElement::Modelled;
}

std::string lost_sheet_element(std::string_view name) {
  if (name == "customSheetViews") return "自定义视图";
  if (name == "customProperties") return "工作表的自定义属性";
  return "页眉页脚中的图片";
}

std::vector<std::string> kept_sheet_elements(std::string_view xml,
                                             const std::vector<std::string>& names, bool& lost) {
  std::vector<std::string> out;
  const std::size_t root = root_start(xml);
  if (root == std::string_view::npos) {
    lost = true;
    return out;
  }
  const std::string declarations = namespace_declarations(xml, root);
  for (auto [b, e] : after_cells(xml)) {
    std::string_view one = xml.substr(b, e - b);
    const std::string_view name = local_name(element_name_at(one, 0));
    if (std::find(names.begin(), names.end(), name) != names.end())
      out.push_back(with_namespaces(std::string(one), declarations));
  }
  if (out.size() < names.size()) lost = true;
  return out;
}

bool insert_sheet_elements(std::string& xml, const std::vector<std::string>& elements) {
  for (const std::string& element : elements) {
    const std::size_t own = rank(local_name(element_name_at(element, 0)));
    std::size_t at = xml.rfind("</");
    if (at == std::string::npos) return false;
    for (auto [b, e] : after_cells(xml)) {
      if (rank(local_name(element_name_at(xml, b))) > own) {
        at = b;
        break;
      }
    }
    xml.insert(at, element);
  }
  return true;
}

}  // namespace fileio
