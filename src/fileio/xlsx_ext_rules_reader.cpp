#include "fileio/xlsx_ext_rules_reader.hpp"

#include "fileio/read_error.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr std::size_t kMaxFormatXml = 1 << 20;

// The element's own attributes: namespace declarations and attributes of other
// namespaces (the parser gives them by local name) are not the rule's.
std::vector<std::pair<std::string, std::string>> own_attributes(const XmlAttrs& a) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [key, value] : a.all())
    if (key != "xmlns" && a.get_qualified(key)) out.emplace_back(key, decode_ooxml_escapes(value));
  return out;
}

}  // namespace

std::vector<engine::Rect> parse_sqref(std::string_view all) {
  std::vector<engine::Rect> out;
  while (!all.empty()) {
    auto sp = all.find(' ');
    if (auto r = engine::parse_a1_rect(all.substr(0, sp))) out.push_back(*r);
    if (sp == std::string_view::npos) break;
    all.remove_prefix(sp + 1);
  }
  return out;
}

std::string ExtRulesReader::prefix(std::string_view name) const {
  if (name == "f" || name == "sqref") return "xm:";
  return dxf_depth_ > 1 || (dxf_depth_ == 1 && name != "dxf") ? "" : "x14:";
}

bool ExtRulesReader::start(std::string_view name, const XmlAttrs& a) {
  if (!current_) {
    if (name != "conditionalFormatting") return false;
    current_.emplace();
    current_->attributes = own_attributes(a);
    return true;
  }
  if (name == "f" || name == "sqref") {
    collect_ = true;
    text_.clear();
    return true;
  }
  if (dxf_depth_ > 0 || name == "dxf") ++dxf_depth_;
  std::string& xml = current_->xml.back();
  if (xml.size() > kMaxFormatXml) fail("条件格式的规则过长");
  xml += "<" + prefix(name) + std::string(name);
  for (auto& [key, value] : own_attributes(a)) xml += " " + key + "=\"" + xml_escape(value) + "\"";
  xml += ">";
  return true;
}

bool ExtRulesReader::end(std::string_view name) {
  if (!current_) return false;
  if (collect_ && (name == "f" || name == "sqref")) {
    collect_ = false;
    if (name == "sqref") {
      current_->ranges = parse_sqref(text_);
    } else {
      current_->formulas.push_back(decode_ooxml_escapes(text_));
      current_->xml.emplace_back();
    }
  } else if (name == "conditionalFormatting" && dxf_depth_ == 0) {
    if (!current_->ranges.empty()) out_.push_back(std::move(*current_));
    current_.reset();
  } else {
    current_->xml.back() += "</" + prefix(name) + std::string(name) + ">";
    if (dxf_depth_ > 0) --dxf_depth_;
  }
  return true;
}

bool ExtRulesReader::text(std::string_view s) {
  if (!current_) return false;
  if (collect_) {
    if (text_.size() + s.size() > kMaxFormatXml) fail("条件格式的规则过长");
    text_.append(s);
  }
  return true;
}

}  // namespace fileio
