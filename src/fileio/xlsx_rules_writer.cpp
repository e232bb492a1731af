#include "fileio/xlsx_rules_writer.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

using engine::Comparison;

const char* comparison_name(Comparison c) {
  switch (c) {
    case Comparison::Between:
      return "between";
    case Comparison::NotBetween:
      return "notBetween";
    case Comparison::Equal:
      return "equal";
    case Comparison::NotEqual:
      return "notEqual";
    case Comparison::Greater:
      return "greaterThan";
    case Comparison::Less:
      return "lessThan";
    case Comparison::GreaterOrEqual:
      return "greaterThanOrEqual";
    case Comparison::LessOrEqual:
      return "lessThanOrEqual";
  }
  return "between";
}

const char* kind_name(engine::ValidationKind k) {
  using engine::ValidationKind;
  switch (k) {
    case ValidationKind::Any:
      return "none";
    case ValidationKind::WholeNumber:
      return "whole";
    case ValidationKind::Decimal:
      return "decimal";
    case ValidationKind::List:
      return "list";
    case ValidationKind::Date:
      return "date";
    case ValidationKind::Time:
      return "time";
    case ValidationKind::TextLength:
      return "textLength";
    case ValidationKind::Custom:
      return "custom";
  }
  return "none";
}

bool takes_two(Comparison c) {
  return c == Comparison::Between || c == Comparison::NotBetween;
}

std::string attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xml_escape(value) + "\"";
}

std::string color_xml(const char* tag, const engine::Color& c) {
  if (c.automatic) return std::string("<") + tag + " auto=\"1\"/>";
  char buf[16];
  std::snprintf(buf, sizeof buf, "FF%06X", static_cast<unsigned>(c.rgb & 0xFFFFFF));
  return std::string("<") + tag + " rgb=\"" + buf + "\"/>";
}

std::string flag(const char* tag, const std::optional<bool>& b) {
  if (!b) return "";
  return std::string("<") + tag + (*b ? "/>" : " val=\"0\"/>");
}

std::string dxf_xml(const engine::FormatChange& f, int num_fmt_id) {
  std::string font = flag("b", f.bold) + flag("i", f.italic) + flag("strike", f.strikethrough);
  if (f.underline) {
    using engine::Underline;
    font += *f.underline == Underline::None     ? "<u val=\"none\"/>"
            : *f.underline == Underline::Double ? "<u val=\"double\"/>"
                                                : "<u/>";
  }
  if (f.font_color) font += color_xml("color", *f.font_color);
  std::string out = "<dxf>";
  if (!font.empty()) out += "<font>" + font + "</font>";
  if (!f.number_format.empty()) {
    out += "<numFmt numFmtId=\"" + std::to_string(num_fmt_id) + "\"" +
           attr("formatCode", f.number_format) + "/>";
  }
  if (f.fill_color) {
    // Difference formats give a solid fill's colour as the background colour.
    out += "<fill><patternFill patternType=\"solid\">" + color_xml("bgColor", *f.fill_color) +
           "</patternFill></fill>";
  }
  return out + "</dxf>";
}

std::string validation_xml(const engine::DataValidation& v) {
  using engine::ValidationAlert;
  using engine::ValidationKind;
  std::string out = "<dataValidation";
  out += attr("type", kind_name(v.kind));
  bool compares = v.kind != ValidationKind::Any && v.kind != ValidationKind::List &&
                  v.kind != ValidationKind::Custom;
  if (compares && v.op != Comparison::Between) out += attr("operator", comparison_name(v.op));
  if (v.alert != ValidationAlert::Stop)
    out += attr("errorStyle", v.alert == ValidationAlert::Warning ? "warning" : "information");
  if (v.allow_blank) out += " allowBlank=\"1\"";
  if (v.kind == ValidationKind::List && !v.in_cell_dropdown) out += " showDropDown=\"1\"";
  if (v.show_input) out += " showInputMessage=\"1\"";
  if (v.show_error) out += " showErrorMessage=\"1\"";
  if (!v.error_title.empty()) out += attr("errorTitle", v.error_title);
  if (!v.error_message.empty()) out += attr("error", v.error_message);
  if (!v.input_title.empty()) out += attr("promptTitle", v.input_title);
  if (!v.input_message.empty()) out += attr("prompt", v.input_message);
  out += attr("sqref", sqref(v.ranges)) + ">";
  if (!v.formula1.empty()) out += "<formula1>" + xml_escape(v.formula1) + "</formula1>";
  if (compares && takes_two(v.op) && !v.formula2.empty())
    out += "<formula2>" + xml_escape(v.formula2) + "</formula2>";
  return out + "</dataValidation>";
}

}  // namespace

std::string sqref(const std::vector<engine::Rect>& ranges) {
  std::string out;
  for (const engine::Rect& r : ranges) {
    if (!out.empty()) out += ' ';
    out += engine::a1_name(r);
  }
  return out;
}

std::string sheet_rules_xml(const engine::Sheet& s, std::vector<engine::FormatChange>& dxfs) {
  std::string out;
  // Priorities are unique within a sheet: renumbered in their order.
  struct Ref {
    std::size_t format, rule;
    int priority;
  };
  std::vector<Ref> order;
  for (std::size_t f = 0; f < s.conditional_formats.size(); ++f)
    for (std::size_t r = 0; r < s.conditional_formats[f].rules.size(); ++r)
      order.push_back({f, r, s.conditional_formats[f].rules[r].priority});
  std::stable_sort(order.begin(), order.end(),
                   [](const Ref& a, const Ref& b) { return a.priority < b.priority; });
  std::vector<std::vector<int>> priority(s.conditional_formats.size());
  for (std::size_t f = 0; f < s.conditional_formats.size(); ++f)
    priority[f].resize(s.conditional_formats[f].rules.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    priority[order[i].format][order[i].rule] = static_cast<int>(i + 1);

  for (std::size_t f = 0; f < s.conditional_formats.size(); ++f) {
    const engine::ConditionalFormat& cf = s.conditional_formats[f];
    if (cf.ranges.empty() || cf.rules.empty()) continue;
    out += "<conditionalFormatting" + attr("sqref", sqref(cf.ranges)) + ">";
    for (std::size_t r = 0; r < cf.rules.size(); ++r) {
      const engine::ConditionalRule& rule = cf.rules[r];
      bool cell = rule.kind == engine::ConditionKind::CellValue;
      bool other = rule.kind == engine::ConditionKind::Other;
      std::string type = cell ? "cellIs" : other ? rule.type : "expression";
      out += "<cfRule" + attr("type", type);
      if (rule.has_format) {
        out += " dxfId=\"" + std::to_string(dxfs.size()) + "\"";
        dxfs.push_back(rule.format);
      }
      out += " priority=\"" + std::to_string(priority[f][r]) + "\"";
      if (rule.stop_if_true) out += " stopIfTrue=\"1\"";
      if (cell) out += attr("operator", comparison_name(rule.op));
      if (other)
        for (const auto& [name, value] : rule.attributes) out += attr(name.c_str(), value);
      out += ">";
      std::size_t n = cell ? (takes_two(rule.op) ? 2 : 1) : other ? rule.formulas.size() : 1;
      for (std::size_t i = 0; i < std::min(n, rule.formulas.size()); ++i)
        out += "<formula>" + xml_escape(rule.formulas[i]) + "</formula>";
      if (other) out += rule.body;
      if (!rule.ext_id.empty()) {
        out += fmt::format(
            "<extLst><ext uri=\"{{B025F937-C7B1-47D3-B67F-A62EFF666E3E}}\" xmlns:x14=\"{}\">"
            "<x14:id>{}</x14:id></ext></extLst>",
            kX14Namespace, xml_escape(rule.ext_id));
      }
      out += "</cfRule>";
    }
    out += "</conditionalFormatting>";
  }

  std::string validations;
  std::size_t count = 0;
  for (const engine::DataValidation& v : s.validations) {
    if (v.ranges.empty()) continue;
    validations += validation_xml(v);
    ++count;
  }
  if (count > 0)
    out += "<dataValidations count=\"" + std::to_string(count) + "\">" + validations +
           "</dataValidations>";
  return out;
}

std::string dxfs_xml(const std::vector<engine::FormatChange>& dxfs) {
  std::string out = "<dxfs count=\"" + std::to_string(dxfs.size()) + "\">";
  // Number formats of difference formats take ids above any the cells use.
  int id = 400;
  for (const engine::FormatChange& f : dxfs) out += dxf_xml(f, id++);
  return out + "</dxfs>";
}

bool insert_sheet_rules(std::string& xml, const std::string& rules) {
  if (rules.empty()) return true;
  std::size_t at = std::string::npos;
  for (const char* next : {"<hyperlinks", "<printOptions", "<pageMargins", "<pageSetup",
                           "<headerFooter", "<drawing", "<legacyDrawing", "</worksheet>"}) {
    at = std::min(at, xml.find(next));
  }
  if (at == std::string::npos) return false;
  xml.insert(at, rules);
  return true;
}

}  // namespace fileio
