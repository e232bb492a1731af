#include "fileio/xlsx_ext_rules_reader.hpp"

#include <fmt/format.h>

#include "fileio/read_error.hpp"
#include "fileio/xlsx_ext_writer.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr std::size_t kMaxFormatXml = 1 << 20;

}  // namespace

std::vector<std::pair<std::string, std::string>> own_attributes(const XmlAttrs& a) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [key, value] : a.all())
    if (key != "xmlns" && a.get_qualified(key)) out.emplace_back(key, decode_ooxml_escapes(value));
  return out;
}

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

bool ExtRulesReader::group_start(std::string_view name, const XmlAttrs& a) {
  if (!group_) {
    if (name != "sparklineGroup") return false;
    group_.emplace();
    group_->attributes = own_attributes(a);
  } else if (name == "f" || name == "sqref") {
    collect_ = true;
    text_.clear();
  } else if (name == "sparkline") {
    sparkline_.emplace();
  } else if (name != "sparklines") {
    if (group_->colors.size() > kMaxFormatXml) fail("迷你图的设置过长");
    // Colours are empty elements.
    group_->colors += fmt::format("<x14:{}{}/>", name, attributes_xml(own_attributes(a)));
  }
  return true;
}

void ExtRulesReader::group_end(std::string_view name) {
  if (collect_ && name == "f") {
    (sparkline_ ? sparkline_->source : group_->date_range) = decode_ooxml_escapes(text_);
  } else if (collect_ && name == "sqref" && sparkline_) {
    auto places = parse_sqref(text_);
    if (!places.empty()) sparkline_->place = {places.front().top, places.front().left};
  } else if (name == "sparkline" && sparkline_) {
    if (!sparkline_->source.empty() && sparkline_->place.row > 0)
      group_->sparklines.push_back(std::move(*sparkline_));
    sparkline_.reset();
  } else if (name == "sparklineGroup") {
    if (!group_->sparklines.empty()) groups_.push_back(std::move(*group_));
    group_.reset();
  }
  collect_ = false;
}

bool ExtRulesReader::start(std::string_view name, const XmlAttrs& a) {
  if (!current_ && group_start(name, a)) return true;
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
  xml += fmt::format("<{}{}{}>", prefix(name), name, attributes_xml(own_attributes(a)));
  return true;
}

bool ExtRulesReader::end(std::string_view name) {
  if (group_) {
    group_end(name);
    return true;
  }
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
    current_->xml.back() += fmt::format("</{}{}>", prefix(name), name);
    if (dxf_depth_ > 0) --dxf_depth_;
  }
  return true;
}

bool ExtRulesReader::text(std::string_view s) {
  if (!current_ && !group_) return false;
  if (collect_) {
    if (text_.size() + s.size() > kMaxFormatXml) fail("条件格式的规则过长");
    text_.append(s);
  }
  return true;
}

}  // namespace fileio
