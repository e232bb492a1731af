#include "fileio/xlsx_scenarios.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "fileio/xlsx_ext_rules_reader.hpp"
#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xlsx_rules_writer.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

std::vector<std::pair<std::string, std::string>> attributes_except(
    const XmlAttrs& a, std::initializer_list<std::string_view> left_out) {
  auto out = own_attributes(a);
  std::erase_if(out, [&](const auto& kv) {
    return std::find(left_out.begin(), left_out.end(), kv.first) != left_out.end();
  });
  return out;
}

}  // namespace

bool ScenariosReader::start(std::string_view name, const XmlAttrs& a) {
  if (!in_) {
    if (name != "scenarios") return false;
    in_ = true;
    out_.attributes = attributes_except(a, {"sqref"});
    out_.result_cells = parse_sqref(a.get("sqref") ? a.get("sqref") : "");
    return true;
  }
  if (name == "scenario") {
    out_.list.push_back({attributes_except(a, {"count"}), {}});
  } else if (name == "inputCells" && !out_.list.empty()) {
    auto cell = engine::parse_a1_rect(a.get("r") ? a.get("r") : "");
    if (cell && cell->size() == 1)
      out_.list.back().cells.push_back({{cell->top, cell->left},
                                        decode_ooxml_escapes(a.get("val") ? a.get("val") : ""),
                                        attributes_except(a, {"r", "val"})});
  }
  return true;
}

bool ScenariosReader::end(std::string_view name) {
  if (!in_) return false;
  if (name == "scenarios") {
    in_ = false;
    std::erase_if(out_.list, [](const engine::Scenario& s) { return s.cells.empty(); });
  }
  return true;
}

std::string scenarios_xml(const engine::Scenarios& s) {
  if (s.list.empty()) return {};
  // The shown and current scenario are positions in the list, which may have shrunk.
  auto kept = s.attributes;
  std::erase_if(kept, [&](const auto& kv) {
    return (kv.first == "current" || kv.first == "show") &&
           std::strtoul(kv.second.c_str(), nullptr, 10) >= s.list.size();
  });
  std::string out = fmt::format("<scenarios{}", attributes_xml(kept));
  if (!s.result_cells.empty()) out += fmt::format(" sqref=\"{}\"", sqref(s.result_cells));
  out += ">";
  for (const engine::Scenario& sc : s.list) {
    out += fmt::format("<scenario{} count=\"{}\">", attributes_xml(sc.attributes), sc.cells.size());
    for (const engine::ScenarioCell& c : sc.cells)
      out += fmt::format("<inputCells r=\"{}\" val=\"{}\"{}/>",
                         engine::a1_name(c.cell.row, c.cell.col), xml_escape(c.value),
                         attributes_xml(c.attributes));
    out += "</scenario>";
  }
  return out + "</scenarios>";
}

bool insert_scenarios(std::string& xml, const std::string& scenarios) {
  if (scenarios.empty()) return true;
  std::size_t at = std::string::npos;
  for (const char* next :
       {"<autoFilter", "<sortState", "<dataConsolidate", "<customSheetViews", "<mergeCells",
        "<phoneticPr", "<conditionalFormatting", "<dataValidations", "<hyperlinks", "<printOptions",
        "<pageMargins", "<pageSetup", "<headerFooter", "<rowBreaks", "<colBreaks", "<drawing",
        "<legacyDrawing", "</worksheet>"})
    at = std::min(at, xml.find(next));
  if (at == std::string::npos) return false;
  xml.insert(at, scenarios);
  return true;
}

}  // namespace fileio
