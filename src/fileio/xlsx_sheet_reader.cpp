#include "fileio/xlsx_sheet_reader.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

#include "engine/formula/functions/registry.hpp"
#include "engine/serial_date.hpp"
#include "engine/sheet_rows.hpp"
#include "engine/workbook.hpp"
#include "fileio/carried_extensions.hpp"
#include "fileio/carried_sheet_elements.hpp"
#include "fileio/future_functions.hpp"
#include "fileio/word_watch.hpp"
#include "fileio/xlsx_ext_rules_reader.hpp"
#include "fileio/xlsx_scenarios.hpp"
#include "fileio/xml_escape.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

using engine::CellPos;
using engine::Value;

namespace {

// The tallest a row can be, in points.
constexpr double kMaxRowHeight = 409;

bool truthy(const char* s, bool absent = false) {
  if (!s) return absent;
  std::string_view v(s);
  return v == "1" || v == "true";
}

std::string_view attr_text(const XmlAttrs& a, const char* key) {
  const char* v = a.get(key);
  return v ? v : "";
}

double to_double(const char* s, double fallback) {
  if (!s) return fallback;
  std::string_view v(s);
  double d = fallback;
  auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  return r.ec == std::errc() && std::isfinite(d) ? d : fallback;
}

long to_long(const char* s, long fallback) {
  if (!s) return fallback;
  std::string_view v(s);
  long n = fallback;
  auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  return r.ec == std::errc() ? n : fallback;
}

// "B7" -> {7, 2}; false when it is no cell reference. Bounds are checked by the caller.
bool parse_cell_ref(std::string_view ref, std::int64_t& row, std::int64_t& col) {
  std::size_t i = 0;
  col = 0;
  while (i < ref.size() && ref[i] == '$') ++i;
  std::size_t letters = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    char c = static_cast<char>(ref[i] & ~0x20);
    col = col * 26 + (c - 'A' + 1);
    if (++letters > 4) return false;
    ++i;
  }
  while (i < ref.size() && ref[i] == '$') ++i;
  if (letters == 0 || i == ref.size()) return false;
  row = 0;
  std::size_t digits = 0;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    row = row * 10 + (ref[i] - '0');
    if (++digits > 8) return false;
  }
  return true;
}

// ISO 8601 date-times (t="d") -> serial day numbers of the 1900 system.
std::optional<double> iso_to_serial(std::string_view s) {
  int y = 0, m = 0, d = 0, hh = 0, mm = 0;
  double ss = 0;
  if (std::sscanf(std::string(s).c_str(), "%d-%d-%dT%d:%d:%lf", &y, &m, &d, &hh, &mm, &ss) < 3)
    return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // Days from civil (proleptic Gregorian), relative to 1899-12-30.
  auto days = [](int yy, int mo, int dd) {
    yy -= mo <= 2;
    long era = (yy >= 0 ? yy : yy - 399) / 400;
    long yoe = yy - era * 400;
    long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  double serial = static_cast<double>(days(y, m, d) - days(1899, 12, 30));
  if (serial < 61) serial -= 1;  // the format's phantom 1900-02-29
  return serial + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// The prefixes of functions newer than the format's first edition go where the engine
// has the function or the writer puts the prefix back; any other keeps its prefix, so
// that the formula goes back to the file as it came.
std::string strip_future_prefixes(std::string text) {
  if (text.find("_xl") == std::string::npos) return text;  // most formulas: no prefix at all
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    for (std::string_view p : {"_xlfn._xlws.", "_xlfn.", "_xlws."}) {
      if (text.compare(i, p.size(), p) == 0) {
        len = p.size();
        break;
      }
    }
    if (len == 0) {
      out += text[i++];
      continue;
    }
    std::size_t end = i + len;
    std::string name;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '.' || text[end] == '_'))
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(text[end++])));
    if (engine::formula::find_function(name) || add_future_prefixes(name + "(") != name + "(") {
      i += len;
    } else {
      out.append(text, i, end - i);
      i = end;
    }
  }
  return out;
}

void append_start_tag(std::string& out, std::string_view name, const XmlAttrs& a) {
  out += "<" + std::string(name);
  for (auto& [n, v] : a.all()) out += " " + n + "=\"" + xml_escape(v) + "\"";
  out += ">";
}

// What a cell's value element holds, by its `t` attribute; a type no writer uses
// reads as a number, as "n" does.
enum class CellType { Number, SharedText, InlineText, FormulaText, Boolean, Error, Date };

CellType cell_type(const char* t) {
  if (!t) return CellType::Number;
  const std::string_view v(t);
  if (v == "s") return CellType::SharedText;
  if (v == "inlineStr") return CellType::InlineText;
  if (v == "str") return CellType::FormulaText;
  if (v == "b") return CellType::Boolean;
  if (v == "e") return CellType::Error;
  if (v == "d") return CellType::Date;
  return CellType::Number;
}

struct ColSpan {
  std::int32_t min, max;
  std::optional<double> width;
  std::optional<engine::StyleId> style;
};

struct Piece;

class SheetHandler : public SaxHandler {
 public:
  SheetHandler(SheetInput& in, SheetParts& out) : in_(in), out_(out), sheet_(in.sheet) {}
  // The handler of a piece of the sheet's data, read apart into `rows` while `whole`
  // reads the rest of the part; its events begin with the data's start.
  SheetHandler(const SheetHandler& whole, SheetInput& in, SheetParts& out, engine::SheetRows& rows)
      : SheetHandler(in, out) {
    rows_ = &rows;
    depth_ = whole.depth_ - 1;
  }

  // A piece whose cells a whole read meets in the same order, all numbered by itself.
  bool readable_apart() const { return !guessed_row_ && !unordered_; }
  // Takes the pieces' rows and what they found, in document order, as a whole read
  // would have had them; false when they cannot be (nothing is changed then).
  bool join(std::vector<std::unique_ptr<Piece>>& pieces);
  std::size_t shared_cells() const { return shared_cells_; }

  void on_start(std::string_view name, const XmlAttrs& a) override {
    const int depth = ++depth_;
    if (in_data_) {
      data_start(name, a);
      return;
    }
    if (skip_depth_ > 0) return;  // inside an element taken as written, or not kept
    if (depth == 2 && passed_over(name)) {
      skip_depth_ = depth;
      return;
    }
    if (name == "extLst" && depth == 2) own_ext_ = true;
    if (name == "ext" && depth == 3 && own_ext_) {
      std::string uri = attr(a, "uri");
      if (!read_sheet_extension(uri)) {
        out_.carried_extensions.push_back(std::move(uri));
        skip_depth_ = depth;
        return;
      }
    }
    if (in_ext_ && !cf_rule_ && ext_rules_.start(name, a)) return;
    if (scenarios_.start(name, a)) return;
    if (filter_column_) {
      filter_body_start(name, a);
    } else if (name == "sheetData") {
      in_data_ = true;
      if (in_.strings_read.valid()) in_.strings_read.wait();  // the cells need the texts
    } else if (name == "sheetView") {
      sheet_view(a);
    } else if (name == "pane" && in_view_) {
      pane(a);
    } else if (name == "selection" && in_view_) {
      selection(a);
    } else if (name == "tabColor" && depth == 3) {
      sheet_.tab_color = file_color(a, in_.styles.theme, in_.styles.indexed);
    } else if (name == "pageSetUpPr" && depth == 3) {
      sheet_.page_setup.fit_to_pages = truthy(a.get("fitToPage"));
    } else if (name == "sheetPr" && depth == 2) {
      if (const char* code = a.get("codeName")) sheet_.properties.code_name = code;
      sheet_.properties.filter_mode = truthy(a.get("filterMode"));
    } else if (name == "outlinePr" && depth == 3) {
      auto& p = sheet_.properties;
      p.summary_below = truthy(a.get("summaryBelow"), true);
      p.summary_right = truthy(a.get("summaryRight"), true);
      p.show_outline_symbols = truthy(a.get("showOutlineSymbols"), true);
      p.outline_styles = truthy(a.get("applyStyles"));
    } else if (name == "sheetFormatPr") {
      if (const char* h = a.get("defaultRowHeight")) sheet_.default_row_height = to_double(h, 13.5);
      if (const char* w = a.get("defaultColWidth"))
        sheet_.default_column_width = width_from_file(to_double(w, 9.14));
    } else if (name == "cols") {
      in_cols_ = true;
    } else if (name == "col" && in_cols_) {  // form controls' anchors hold <xdr:col> too
      column(a);
    } else if (name == "sheetProtection") {
      protection(a);
    } else if (name == "mergeCell") {
      merge(a);
    } else if (name == "printOptions") {
      sheet_.page_setup.print_gridlines = truthy(a.get("gridLines"));
      sheet_.page_setup.center_horizontally = truthy(a.get("horizontalCentered"));
      sheet_.page_setup.center_vertically = truthy(a.get("verticalCentered"));
      sheet_.page_setup.print_headings = truthy(a.get("headings"));
    } else if (name == "pageMargins") {
      auto& ps = sheet_.page_setup;
      ps.left_margin = to_double(a.get("left"), ps.left_margin / 72) * 72;
      ps.right_margin = to_double(a.get("right"), ps.right_margin / 72) * 72;
      ps.top_margin = to_double(a.get("top"), ps.top_margin / 72) * 72;
      ps.bottom_margin = to_double(a.get("bottom"), ps.bottom_margin / 72) * 72;
      ps.header_margin = to_double(a.get("header"), ps.header_margin / 72) * 72;
      ps.footer_margin = to_double(a.get("footer"), ps.footer_margin / 72) * 72;
    } else if (name == "pageSetup") {
      auto& ps = sheet_.page_setup;
      ps.paper_size = static_cast<int>(to_long(a.get("paperSize"), ps.paper_size));
      if (const char* o = a.get("orientation"))
        ps.orientation = std::string_view(o) == "landscape" ? engine::Orientation::Landscape
                                                            : engine::Orientation::Portrait;
      ps.zoom = static_cast<int>(std::clamp(to_long(a.get("scale"), 100), 10L, 400L));
      ps.fit_width = static_cast<int>(std::clamp(to_long(a.get("fitToWidth"), 1), 0L, 32767L));
      ps.fit_height = static_cast<int>(std::clamp(to_long(a.get("fitToHeight"), 1), 0L, 32767L));
      if (truthy(a.get("useFirstPageNumber")))
        ps.first_page_number =
            static_cast<int>(std::clamp(to_long(a.get("firstPageNumber"), 1), 0L, 65535L));
      ps.over_then_down = attr_text(a, "pageOrder") == "overThenDown";
      ps.black_and_white = truthy(a.get("blackAndWhite"));
      ps.draft = truthy(a.get("draft"));
      const std::string_view comments = attr_text(a, "cellComments");
      ps.cell_comments =
          comments == "asDisplayed" || comments == "atEnd" ? std::string(comments) : "";
      const std::string_view errors = attr_text(a, "errors");
      ps.print_errors =
          errors == "blank" || errors == "dash" || errors == "NA" ? std::string(errors) : "";
    } else if (name == "headerFooter") {
      auto& ps = sheet_.page_setup;
      ps.different_odd_even = truthy(a.get("differentOddEven"));
      ps.different_first = truthy(a.get("differentFirst"));
      ps.header_scale_with_doc = truthy(a.get("scaleWithDoc"), true);
      ps.header_align_with_margins = truthy(a.get("alignWithMargins"), true);
    } else if (name == "oddHeader" || name == "oddFooter" || name == "evenHeader" ||
               name == "evenFooter" || name == "firstHeader" || name == "firstFooter") {
      collect_ = &text_;
      text_.clear();
    } else if (name == "legacyDrawing") {
      if (const char* id = a.get("id")) out_.legacy_drawing_rid = id;
    } else if (name == "drawing") {
      if (const char* id = a.get("id")) out_.drawing_rid = id;
    } else if (name == "picture") {
      if (const char* id = a.get("id")) out_.background_rid = id;
    } else if (name == "control") {
      const char* sid = a.get("shapeId");
      const char* cname = a.get("name");
      if (sid && cname) out_.controls.emplace_back(sid, decode_ooxml_escapes(cname));
    } else if (name == "extLst") {
      in_ext_ = true;
    } else if (name == "dataValidation") {
      validation_start(a);
    } else if (name == "conditionalFormatting" && !in_ext_) {
      cf_ = engine::ConditionalFormat{};
      cf_->ranges = parse_sqref(a.get("sqref") ? a.get("sqref") : "");
    } else if (name == "id" && cf_rule_ && in_ext_) {
      collect_ = &text_;  // the link to the rule's extension
      text_.clear();
    } else if (name == "cfRule" && cf_) {
      cf_rule_start(a);
    } else if (cf_rule_ && !in_ext_ && name != "formula" && name != "extLst" &&
               cf_rule_->kind == engine::ConditionKind::Other) {
      body_start(name, a);
    } else if (rule_text_target(name)) {
      if (name == "formula1" || name == "formula2") dv_slot_ = name == "formula1" ? 1 : 2;
      collect_ = &text_;
      text_.clear();
    } else if (name == "hyperlink") {
      hyperlink(a);
    } else if (name == "autoFilter") {
      if (const char* ref = a.get("ref")) sheet_.autofilter = engine::parse_a1_rect(ref);
    } else if (name == "filterColumn" && sheet_.autofilter) {
      const long id = to_long(a.get("colId"), -1);
      if (id >= 0 && id < sheet_.autofilter->cols())
        filter_column_.emplace(static_cast<std::int32_t>(id), std::string());
    } else if (name == "tablePart") {
      if (const char* id = a.get("id")) out_.table_rids.push_back(id);
    } else if (name == "oleObject") {
      out_.ole_objects = true;
    } else if (name == "brk" && breaks_) {
      // A manual break after row (column) `id`: the next one begins a page.
      const long id = to_long(a.get("id"), 0);
      const long limit =
          breaks_ == &sheet_.page_setup.row_breaks ? engine::kMaxRows : engine::kMaxCols;
      if (id >= 1 && id < limit && truthy(a.get("man")))
        breaks_->push_back(static_cast<std::int32_t>(id + 1));
    } else if (name == "rowBreaks") {
      breaks_ = &sheet_.page_setup.row_breaks;
    } else if (name == "colBreaks") {
      breaks_ = &sheet_.page_setup.col_breaks;
    }
  }

  void on_end(std::string_view name) override {
    const int depth = depth_--;
    if (in_data_) {
      data_end(name);
      return;
    }
    if (skip_depth_ > 0) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return;
    }
    if (name == "extLst" && depth == 2) own_ext_ = false;
    if (ext_rules_.end(name)) return;
    if (scenarios_.end(name)) return;
    if (filter_column_) {
      filter_body_end(name);
    } else if (name == "sheetView") {
      in_view_ = false;
    } else if ((name == "rowBreaks" || name == "colBreaks") && breaks_) {
      std::sort(breaks_->begin(), breaks_->end());
      breaks_->erase(std::unique(breaks_->begin(), breaks_->end()), breaks_->end());
      breaks_ = nullptr;
    } else if (name == "id" && cf_rule_ && in_ext_ && collect_) {
      cf_rule_->ext_id = decode_ooxml_escapes(text_);
      collect_ = nullptr;
    } else if (name == "extLst") {
      in_ext_ = false;
    } else if (cf_rule_ && body_depth_ > 0 && name != "cfRule" && name != "formula" && !in_ext_) {
      body_end(name);
    } else if (rule_text_target(name)) {
      rule_text_end(name);
    } else if (name == "dataValidation" && dv_) {
      if (!dv_->ranges.empty()) sheet_.validations.push_back(std::move(*dv_));
      dv_.reset();
    } else if (name == "cfRule" && cf_rule_) {
      if (cf_) cf_->rules.push_back(std::move(*cf_rule_));
      cf_rule_.reset();
    } else if (name == "conditionalFormatting" && cf_) {
      if (!cf_->ranges.empty() && !cf_->rules.empty())
        sheet_.conditional_formats.push_back(std::move(*cf_));
      cf_.reset();
    } else if (name == "cols") {
      in_cols_ = false;
      finish_columns();
    } else if (name == "oddHeader" || name == "oddFooter") {
      auto& ps = sheet_.page_setup;
      std::string t = decode_ooxml_escapes(text_);
      if (name == "oddHeader")
        split_header_footer(t, ps.left_header, ps.center_header, ps.right_header);
      else
        split_header_footer(t, ps.left_footer, ps.center_footer, ps.right_footer);
      collect_ = nullptr;
    } else if (name == "evenHeader" || name == "evenFooter" || name == "firstHeader" ||
               name == "firstFooter") {
      auto& ps = sheet_.page_setup;
      std::string& to = name == "evenHeader"    ? ps.even_header
                        : name == "evenFooter"  ? ps.even_footer
                        : name == "firstHeader" ? ps.first_header
                                                : ps.first_footer;
      to = decode_ooxml_escapes(text_);
      collect_ = nullptr;
    }
  }

  void on_text(std::string_view s) override {
    if (skip_depth_ > 0) return;
    if (ext_rules_.text(s)) return;
    if (!collect_) return;
    if (collect_->size() + s.size() > kMaxText) fail("单元格文本过长");
    collect_->append(s);
  }

 private:
  static constexpr std::size_t kMaxText = 8 << 20;

  // A child of the worksheet the model does not read: kept as written by the caller,
  // reported, or (made anew on saving) left.
  bool passed_over(std::string_view name) {
    switch (sheet_element(name)) {
      case SheetElement::Carried:
        out_.carried_elements.emplace_back(name);
        return true;
      case SheetElement::Lost:
        unkept(lost_sheet_element(name));
        return true;
      case SheetElement::Dropped:
        return true;
      case SheetElement::Modelled:
        break;
    }
    return false;
  }

  void unkept(const std::string& what) {
    for (const auto& u : out_.unkept)
      if (u == what) return;
    out_.unkept.push_back(what);
  }

  engine::StyleId style_of_xf(const char* s) const {
    long i = to_long(s, -1);
    if (!s) i = 0;
    if (i < 0 || static_cast<std::size_t>(i) >= in_.styles.cell_xfs.size()) {
      fail("样式序号 " + std::string(s ? s : "?") + " 超出范围");
    }
    return in_.styles.cell_xfs[static_cast<std::size_t>(i)];
  }

  // --- data validation and conditional formats --------------------------------

  static engine::Comparison comparison(const char* op, engine::Comparison fallback) {
    using engine::Comparison;
    std::string_view v = op ? op : "";
    return v == "between"              ? Comparison::Between
           : v == "notBetween"         ? Comparison::NotBetween
           : v == "equal"              ? Comparison::Equal
           : v == "notEqual"           ? Comparison::NotEqual
           : v == "greaterThan"        ? Comparison::Greater
           : v == "lessThan"           ? Comparison::Less
           : v == "greaterThanOrEqual" ? Comparison::GreaterOrEqual
           : v == "lessThanOrEqual"    ? Comparison::LessOrEqual
                                       : fallback;
  }

  static std::string attr(const XmlAttrs& a, const char* name) {
    const char* v = a.get(name);
    return v ? decode_ooxml_escapes(v) : std::string();
  }

  void validation_start(const XmlAttrs& a) {
    using engine::ValidationKind;
    engine::DataValidation v;
    std::string_view type = a.get("type") ? a.get("type") : "none";
    v.kind = type == "whole"        ? ValidationKind::WholeNumber
             : type == "decimal"    ? ValidationKind::Decimal
             : type == "list"       ? ValidationKind::List
             : type == "date"       ? ValidationKind::Date
             : type == "time"       ? ValidationKind::Time
             : type == "textLength" ? ValidationKind::TextLength
             : type == "custom"     ? ValidationKind::Custom
                                    : ValidationKind::Any;
    v.op = comparison(a.get("operator"), engine::Comparison::Between);
    // The format's defaults are all off; showDropDown="1" hides the list's arrow.
    v.allow_blank = truthy(a.get("allowBlank"));
    v.in_cell_dropdown = !truthy(a.get("showDropDown"));
    v.show_input = truthy(a.get("showInputMessage"));
    v.show_error = truthy(a.get("showErrorMessage"));
    std::string_view style = a.get("errorStyle") ? a.get("errorStyle") : "stop";
    v.alert = style == "warning"       ? engine::ValidationAlert::Warning
              : style == "information" ? engine::ValidationAlert::Information
                                       : engine::ValidationAlert::Stop;
    v.input_title = attr(a, "promptTitle");
    v.input_message = attr(a, "prompt");
    v.error_title = attr(a, "errorTitle");
    v.error_message = attr(a, "error");
    v.ranges =
        parse_sqref(a.get("sqref") ? a.get("sqref") : "");  // extension rules name it in a child
    dv_ = std::move(v);
  }

  void cf_rule_start(const XmlAttrs& a) {
    std::string_view type = a.get("type") ? a.get("type") : "";
    engine::ConditionalRule rule;
    rule.kind = type == "cellIs"       ? engine::ConditionKind::CellValue
                : type == "expression" ? engine::ConditionKind::Expression
                                       : engine::ConditionKind::Other;
    if (rule.kind == engine::ConditionKind::Other) {
      rule.type = type;
      for (auto& [name, value] : a.all()) {
        if (name != "type" && name != "dxfId" && name != "priority" && name != "stopIfTrue")
          rule.attributes.emplace_back(name, decode_ooxml_escapes(value));
      }
    }
    rule.op = comparison(a.get("operator"), engine::Comparison::Equal);
    rule.priority = static_cast<int>(to_long(a.get("priority"), 1));
    rule.stop_if_true = truthy(a.get("stopIfTrue"));
    rule.has_format = false;
    if (const char* dxf = a.get("dxfId")) {
      long i = to_long(dxf, -1);
      rule.has_format = true;
      if (i >= 0 && static_cast<std::size_t>(i) < in_.styles.dxfs.size())
        rule.format = in_.styles.dxfs[static_cast<std::size_t>(i)];
    }
    cf_rule_ = std::move(rule);
    body_depth_ = 0;
  }

  // The child elements of an Other rule (colour scales, data bars, icon sets) kept as
  // XML; their extensions refer to parts that are not kept and are left out.
  void body_start(std::string_view name, const XmlAttrs& a) {
    if (cf_rule_->body.size() > kMaxRuleBody) fail("条件格式的规则过长");
    append_start_tag(cf_rule_->body, name, a);
    ++body_depth_;
  }
  void body_end(std::string_view name) {
    cf_rule_->body += "</" + std::string(name) + ">";
    --body_depth_;
  }

  bool rule_text_target(std::string_view name) const {
    if (dv_) return name == "formula1" || name == "formula2" || name == "f" || name == "sqref";
    if (cf_rule_) return name == "formula";
    return false;
  }

  void rule_text_end(std::string_view name) {
    collect_ = nullptr;
    std::string text = strip_future_prefixes(decode_ooxml_escapes(text_));
    if (dv_) {
      // Extension rules hold the formula in an <f> inside <formula1>/<formula2>.
      if (name == "sqref") {
        dv_->ranges = parse_sqref(text);
      } else if (!text.empty()) {
        (dv_slot_ == 2 ? dv_->formula2 : dv_->formula1) = text;
      }
    } else if (cf_rule_) {
      cf_rule_->formulas.push_back(text);
    }
  }

  // The children of a <filterColumn>, as XML (their values are all in attributes).
  void filter_body_start(std::string_view name, const XmlAttrs& a) {
    if (filter_column_->second.size() > kMaxRuleBody) fail("自动筛选的条件过长");
    append_start_tag(filter_column_->second, name, a);
  }
  void filter_body_end(std::string_view name) {
    if (name == "filterColumn") {
      sheet_.filter_criteria.push_back(std::move(*filter_column_));
      filter_column_.reset();
      return;
    }
    filter_column_->second += "</" + std::string(name) + ">";
  }

  void hyperlink(const XmlAttrs& a) {
    auto ref = engine::parse_a1_rect(a.get("ref") ? a.get("ref") : "");
    if (!ref) return;
    engine::Hyperlink link;
    link.ref = *ref;
    auto text = [&](const char* attr) {
      const char* v = a.get(attr);
      return v ? decode_ooxml_escapes(v) : std::string();
    };
    link.location = text("location");
    link.tooltip = text("tooltip");
    link.display = text("display");
    if (const char* id = a.get("id"))
      out_.hyperlink_rids.emplace_back(sheet_.hyperlinks.size(), id);
    sheet_.hyperlinks.push_back(std::move(link));
  }

  // Only the first view counts: the one the workbook's window shows.
  void sheet_view(const XmlAttrs& a) {
    in_view_ = !view_read_;
    view_read_ = true;
    if (!in_view_) return;
    out_.tab_selected = truthy(a.get("tabSelected"));
    engine::SheetView& v = sheet_.view;
    v.zoom = static_cast<int>(std::clamp(to_long(a.get("zoomScale"), 100), 10L, 400L));
    if (const char* g = a.get("showGridLines")) v.show_gridlines = truthy(g);
  }

  void pane(const XmlAttrs& a) {
    engine::SheetView& v = sheet_.view;
    active_pane_ = "topLeft";
    if (const char* p = a.get("activePane")) {
      for (const char* known : {"bottomRight", "topRight", "bottomLeft"})
        if (std::string_view(p) == known) active_pane_ = known;
    }
    const char* st = a.get("state");
    bool frozen = st && std::string_view(st) != "split";
    // Past the sheet's size (in twentieths of a point) a split shows nothing.
    auto split_at = [&](const char* attr) {
      double d = to_double(a.get(attr), 0);
      return std::isfinite(d) ? std::clamp(d, 0.0, 1e9) : 0.0;
    };
    double x = split_at("xSplit");
    double y = split_at("ySplit");
    if (frozen) {
      // Frozen splits count whole columns and rows, within the sheet.
      x = std::min(std::trunc(x), static_cast<double>(engine::kMaxCols - 1));
      y = std::min(std::trunc(y), static_cast<double>(engine::kMaxRows - 1));
    }
    if (x <= 0 && y <= 0) return;
    v.pane = frozen ? engine::PaneState::Frozen : engine::PaneState::Split;
    v.x_split = x;
    v.y_split = y;
    v.active_pane = active_pane_;
    v.top_left =
        frozen ? engine::CellPos{static_cast<std::int32_t>(y) + 1, static_cast<std::int32_t>(x) + 1}
               : engine::CellPos{1, 1};
    if (const char* tl = a.get("topLeftCell")) {
      if (auto r = engine::parse_a1_rect(tl)) {
        v.top_left = {std::max(r->top, frozen ? static_cast<std::int32_t>(y) + 1 : 1),
                      std::max(r->left, frozen ? static_cast<std::int32_t>(x) + 1 : 1)};
      }
    }
  }

  void selection(const XmlAttrs& a) {
    const char* pane = a.get("pane");
    if (pane && active_pane_ != pane) return;
    CellPos active = sheet_.active_cell;
    if (const char* ac = a.get("activeCell")) {
      if (auto r = engine::parse_a1_rect(ac)) active = {r->top, r->left};
    }
    engine::Rect sel = engine::Rect::cell(active.row, active.col);
    if (const char* sq = a.get("sqref")) {
      std::string_view all(sq);
      bool first = true;
      while (!all.empty()) {
        auto sp = all.find(' ');
        auto piece = all.substr(0, sp);
        if (auto r = engine::parse_a1_rect(piece)) {
          if (first || r->contains(active.row, active.col)) sel = *r;
          first = false;
        }
        if (sp == std::string_view::npos) break;
        all.remove_prefix(sp + 1);
      }
    }
    sheet_.active_cell = active;
    sheet_.selection = sel;
  }

  void column(const XmlAttrs& a) {
    long mn = to_long(a.get("min"), 0), mx = to_long(a.get("max"), 0);
    if (mn < 1 || mx < mn) fail("列定义的范围无效");
    mx = std::min<long>(mx, engine::kMaxCols);
    if (mn > mx) return;
    ColSpan span{static_cast<std::int32_t>(mn), static_cast<std::int32_t>(mx), {}, {}};
    if (const char* w = a.get("width")) {
      // Widths written without customWidth are still widths the column shows.
      double chars = width_from_file(to_double(w, 9.14));
      if (truthy(a.get("customWidth")) || std::abs(chars - sheet_.default_column_width) > 1e-9)
        span.width = chars;
    }
    if (const char* s = a.get("style")) span.style = style_of_xf(s);
    cols_.push_back(span);
  }

  // A span reaching the last column with a style is the whole sheet's format;
  // columns of that same style need no format of their own.
  void finish_columns() {
    std::optional<engine::StyleId> sheet_style;
    for (const auto& c : cols_)
      if (c.max == engine::kMaxCols && c.style && c.max - c.min > 255) sheet_style = c.style;
    if (sheet_style) sheet_.set_sheet_style(*sheet_style);
    for (const auto& c : cols_) {
      for (std::int32_t col = c.min; col <= c.max; ++col) {
        if (c.width) sheet_.set_column_width(col, *c.width);
        if (c.style && (!sheet_style || *c.style != *sheet_style))
          sheet_.set_column_style(col, *c.style);
      }
    }
    cols_.clear();
  }

  void protection(const XmlAttrs& a) {
    engine::Protection p;
    p.on = truthy(a.get("sheet"));
    if (const char* pw = a.get("password")) {
      std::uint32_t h = 0;
      std::string_view v(pw);
      std::from_chars(v.data(), v.data() + v.size(), h, 16);
      p.password_hash = static_cast<std::uint16_t>(h);
    } else if (a.get("hashValue")) {
      out_.modern_password = true;
    }
    p.drawing_objects = truthy(a.get("objects"));
    p.scenarios = truthy(a.get("scenarios"));
    p.contents = true;
    out_.protection = p;
  }

  void merge(const XmlAttrs& a) {
    const char* ref = a.get("ref");
    if (!ref) return;
    auto r = engine::parse_a1_rect(ref);
    if (!r) fail("合并区域“" + engine::quote_input(ref) + "”无效");
    if (r->size() > 1) sheet_.merge(*r);
  }

  // --- sheetData ---------------------------------------------------------------

  void data_start(std::string_view name, const XmlAttrs& a) {
    if (name == "row") {
      // A piece's first row numbered by the row before it cannot be read apart.
      if (rows_ && !rows_seen_ && !a.get("r")) guessed_row_ = true;
      rows_seen_ = true;
      long r = a.get("r") ? to_long(a.get("r"), -1) : row_ + 1;
      // Row 0 does not exist: its cells are dropped, as other programs drop them.
      row_zero_ = r == 0;
      if (row_zero_) {
        row_ = col_ = 0;
        return;
      }
      // The row number as the file writes it: a huge one must not read as "-1".
      if (r < 1 || r > engine::kMaxRows)
        fail("行号 " + (a.get("r") ? engine::quote_input(a.get("r"), 40) : std::to_string(r)) +
             " 超出工作表范围");
      row_ = static_cast<std::int32_t>(r);
      col_ = 0;
      if (truthy(a.get("customHeight")) && a.get("ht")) {
        // Writers mark rows of the sheet's default height custom too.
        double h = to_double(a.get("ht"), 13.5);
        if (h > kMaxRowHeight) ++out_.clamped_rows;
        h = std::clamp(h, 0.0, kMaxRowHeight);
        if (h != sheet_.default_row_height) cells([&](auto& c) { c.set_row_height(row_, h); });
      }
      if (truthy(a.get("customFormat")) && a.get("s")) {
        const engine::StyleId style = style_of_xf(a.get("s"));
        cells([&](auto& c) { c.set_row_style(row_, style); });
      }
    } else if (name == "c") {
      cell_start(a);
    } else if (!in_cell_) {
      return;
    } else if (name == "v") {
      collect_ = &v_;
    } else if (name == "f") {
      has_f_ = true;
      f_type_ = a.get("t") ? a.get("t") : "normal";
      f_si_ = a.get("si") ? a.get("si") : "";
      f_ref_ = a.get("ref") ? a.get("ref") : "";
      collect_ = &f_;
    } else if (name == "is") {
      in_is_ = true;
    } else if (name == "rPh") {
      in_rph_ = true;
    } else if (name == "t" && in_is_ && !in_rph_) {
      collect_ = &is_;
    }
  }

  void data_end(std::string_view name) {
    if (name == "sheetData") {
      in_data_ = false;
      if (rows_) return;  // a piece: what is left is joined with the other pieces
      // Cells of an array formula's range that the file leaves out altogether.
      for (auto& [pos, f] : array_parts_) {
        sheet_.set_formula_ptr(pos.first, pos.second, std::move(f));
      }
      array_parts_.clear();
    } else if (name == "c") {
      if (in_cell_) cell_end();
      in_cell_ = false;
    } else if (name == "v" || name == "f" || name == "t") {
      collect_ = nullptr;
    } else if (name == "is") {
      in_is_ = false;
    } else if (name == "rPh") {
      in_rph_ = false;
    }
  }

  void cell_start(const XmlAttrs& a) {
    if (rows_ && !rows_seen_) guessed_row_ = true;
    if (row_ == 0 && !row_zero_) row_ = 1;
    std::int64_t r = row_, c = col_ + 1;
    const char* ref = a.get("r");
    if (ref && !parse_cell_ref(ref, r, c)) fail("单元格引用“" + engine::quote_input(ref) + "”无效");
    drop_cell_ = r == 0 && c >= 1 && c <= engine::kMaxCols;
    if (drop_cell_) {
      col_ = static_cast<std::int32_t>(c);
      in_cell_ = true;
      return;
    }
    if (ref) {
      if (r < 1 || r > engine::kMaxRows || c < 1 || c > engine::kMaxCols)
        fail("单元格引用“" + engine::quote_input(ref) + "”超出工作表范围");
    }
    if (c > engine::kMaxCols) fail("单元格超出工作表的最后一列");
    row_ = static_cast<std::int32_t>(r);
    col_ = static_cast<std::int32_t>(c);
    ++seq_;
    if (rows_) {
      // A cell written twice or out of order in a piece would be met in another order
      // than a whole read meets it when the pieces are joined.
      if (std::pair(row_, col_) <= last_cell_) unordered_ = true;
      last_cell_ = {row_, col_};
    }
    in_cell_ = true;
    style_ = style_of_xf(a.get("s"));
    type_ = cell_type(a.get("t"));
    const char* cm = a.get("cm");
    dynamic_ = cm && in_.dynamic_arrays.count(static_cast<std::uint32_t>(to_long(cm, 0)));
    v_.clear();
    f_.clear();
    is_.clear();
    has_f_ = false;
    in_is_ = in_rph_ = false;
  }

  std::optional<engine::TextId> shared_text() {
    if (v_.empty()) return std::nullopt;
    long i = to_long(v_.c_str(), -1);
    if (i < 0 || static_cast<std::size_t>(i) >= in_.shared_strings.size()) {
      // A string the table does not hold reads as blank, as other programs read it.
      if (out_.bad_string_cells++ == 0) out_.first_bad_string = engine::a1_name(row_, col_);
      return std::nullopt;
    }
    return in_.shared_strings[static_cast<std::size_t>(i)];
  }

  Value cached_value() {
    if (type_ == CellType::SharedText) {
      auto id = shared_text();
      return id ? Value(engine::text_of(*id)) : Value();
    }
    if (type_ == CellType::InlineText) return Value(decode_ooxml_escapes(is_));
    if (type_ == CellType::FormulaText)
      return v_.empty() && !has_f_ ? Value() : Value(decode_ooxml_escapes(v_));
    if (type_ == CellType::Boolean) return Value::boolean(v_ == "1" || v_ == "true");
    if (type_ == CellType::Error) {
      auto e = engine::parse_error_text(v_);
      return Value::error(e ? *e : engine::ErrorCode::NA);
    }
    if (v_.empty()) return {};
    if (type_ == CellType::Date) {
      // A date written as text is the same day in either date system.
      if (auto d = iso_to_serial(v_))
        return Value(sheet_.workbook().date1904 ? *d - engine::kEpoch1904 : *d);
      fail("单元格 " + engine::a1_name(row_, col_) + " 的日期“" + engine::quote_input(v_) +
           "”无效");
    }
    std::string_view s(v_);
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(d))
      fail("单元格 " + engine::a1_name(row_, col_) + " 的数值“" + engine::quote_input(v_) +
           "”无效");
    return Value(d);
  }

  engine::formula::FormulaPtr parse_formula(const std::string& text, CellPos at) {
    engine::formula::FormulaPtr f;
    std::string written = decode_ooxml_escapes(text);
    try {
      f = engine::formula::parse_a1(std::string("=").append(strip_future_prefixes(written)), at,
                                    in_.names);
    } catch (const std::exception&) {
      // Kept as the file wrote it, with the result it stored.
      f = engine::formula::verbatim(std::move(written));
      out_.verbatim_formulas = true;
    }
    return shared_shape(std::move(f));
  }

  engine::formula::FormulaPtr shared_shape(engine::formula::FormulaPtr f) {
    f = in_.shapes.share(std::move(f));
    ++shared_cells_;
    if (!in_.shapes.within_limits()) {
      const auto& limits = in_.shapes.limits();
      throw BeyondLimitsError(
          fmt::format("公式太多：本程序最多打开 {} 个公式单元格、互不相同的公式共 {} "
                      "个组成部分，这个文件超出了，为免耗尽内存没有打开",
                      limits.cells, limits.nodes));
    }
    return f;
  }

  void cell_end() {
    if (drop_cell_) {
      ++out_.row_zero_cells;
      return;
    }
    if (type_ == CellType::SharedText && !has_f_ && array_parts_.empty()) {
      // Most cells of a sheet: a text of the table, set by its id.
      cells([&](auto& c) {
        if (auto id = shared_text()) c.set_text_id(row_, col_, *id);
        c.set_style_id(row_, col_, style_);
      });
      return;
    }
    Value cached = cached_value();
    CellPos at{row_, col_};
    engine::formula::FormulaPtr f;
    bool wanted_formula = false;
    if (has_f_ && f_type_ == "shared") {
      wanted_formula = true;
      if (!f_.empty()) {
        f = parse_formula(f_, at);
        // Text kept as written cannot be moved to the other cells of the block.
        shared_[f_si_] = {engine::formula::is_verbatim(*f) ? nullptr : f, at};
      } else if (auto it = shared_.find(f_si_); it != shared_.end() && it->second.first) {
        f = shared_shape(engine::formula::moved(it->second.first, it->second.second, at));
      } else if (it == shared_.end()) {
        wanted_formula = false;  // a dangling child keeps its value
        // unless its block began in an earlier piece of the part
        if (rows_) deferred_.push_back({at, f_si_, cached, seq_});
      }
    } else if (has_f_ && f_type_ == "array" && !f_.empty()) {
      // Entered over a range as one: each cell of the range gets its part, the other
      // cells' own elements (which follow with their values only) waiting here.
      wanted_formula = true;
      if (auto anchor = parse_formula(f_, at)) {
        engine::Rect range = engine::parse_a1_rect(f_ref_).value_or(engine::Rect::cell(row_, col_));
        if (range.top != row_ || range.left != col_ || range.size() > kMaxArrayCells)
          range = engine::Rect::cell(row_, col_);
        engine::formula::ArrayShape shape{range.rows(), range.cols(), 0, 0, dynamic_};
        f = engine::formula::array_part(*anchor, shape);
        for (std::int32_t r = 0; r < shape.rows; ++r) {
          for (std::int32_t k = 0; k < shape.cols; ++k) {
            if (r == 0 && k == 0) continue;
            array_parts_[{row_ + r, col_ + k}] =
                engine::formula::array_part(*anchor, {shape.rows, shape.cols, r, k, dynamic_});
          }
        }
      }
    } else if (!has_f_ && !array_parts_.empty() && (f = take_array_part(row_, col_)) != nullptr) {
      // the part of an array formula begun in an earlier cell
    } else if (has_f_ && f_type_ == "dataTable") {
      unkept("模拟运算表");
    } else if (has_f_ && !f_.empty()) {
      wanted_formula = true;
      if (auto e = engine::parse_error_text(f_)) {
        // A formula that is nothing but an error constant is how plain error cells
        // are written, since the writer cannot write them otherwise.
        wanted_formula = false;
        cached = Value::error(*e);
      } else {
        f = parse_formula(f_, at);
      }
    }
    if (wanted_formula && !f) unparsed(at, seq_);
    cells([&](auto& c) {
      if (f) {
        c.set_formula_ptr(row_, col_, std::move(f));
        c.keep_formula_result(row_, col_, cached);
      } else if (!cached.is_empty()) {
        c.set_value(row_, col_, cached);
      }
      c.set_style_id(row_, col_, style_);
    });
  }

  // Where the cells read go: the sheet, or the rows of the piece being read.
  template <class Write>
  void cells(Write&& write) {
    if (rows_)
      write(*rows_);
    else
      write(sheet_);
  }

  // A formula cell read without its formula; `seq` its place among the cells met.
  void unparsed(CellPos at, std::uint64_t seq) {
    if (out_.unparsed_formulas++ == 0 || seq < first_unparsed_seq_) {
      out_.first_unparsed = engine::a1_name(at.row, at.col);
      first_unparsed_seq_ = seq;
    }
  }

  using SharedBlocks = std::map<std::string, std::pair<engine::formula::FormulaPtr, CellPos>>;

  // Gives the piece's cells of shared formula blocks begun before the piece their
  // formulas: `begun` holds the blocks as the earlier pieces left them.
  void resolve_deferred(const SharedBlocks& begun) {
    for (Deferred& d : deferred_) {
      auto it = begun.find(d.si);
      if (it == begun.end()) continue;  // a dangling child keeps its value
      if (!it->second.first) {
        unparsed(d.at, d.seq);
        continue;
      }
      auto f = shared_shape(engine::formula::moved(it->second.first, it->second.second, d.at));
      rows_->set_formula_ptr(d.at.row, d.at.col, std::move(f));
      rows_->keep_formula_result(d.at.row, d.at.col, d.cached);
    }
    deferred_.clear();
  }

  engine::formula::FormulaPtr take_array_part(std::int32_t row, std::int32_t col) {
    auto it = array_parts_.find({row, col});
    if (it == array_parts_.end()) return nullptr;
    auto f = std::move(it->second);
    array_parts_.erase(it);
    return f;
  }

  // An array formula is kept over at most this many cells; a larger range is kept
  // as a formula of its first cell.
  static constexpr std::int64_t kMaxArrayCells = 1 << 16;

  SheetInput& in_;
  SheetParts& out_;
  engine::Sheet& sheet_;
  bool view_read_ = false;
  bool in_data_ = false, in_view_ = false, in_cell_ = false, in_is_ = false, in_rph_ = false;
  bool in_ext_ = false, in_cols_ = false;
  int depth_ = 0;         // of the element being read; the root is 1
  bool own_ext_ = false;  // in the sheet's own extension list
  int skip_depth_ = 0;    // depth of the element being passed over, 0 for none
  std::vector<std::int32_t>* breaks_ = nullptr;  // the page breaks being read
  std::optional<engine::DataValidation> dv_;
  int dv_slot_ = 1;  // the formula of a validation being read: 1 or 2
  int body_depth_ = 0;
  static constexpr std::size_t kMaxRuleBody = 1 << 16;
  std::optional<engine::ConditionalFormat> cf_;
  std::optional<engine::ConditionalRule> cf_rule_;
  ExtRulesReader ext_rules_{sheet_.ext_conditional_formats, sheet_.sparkline_groups};
  ScenariosReader scenarios_{sheet_.scenarios};
  std::string active_pane_ = "none";
  std::optional<std::pair<std::int32_t, std::string>> filter_column_;
  std::vector<ColSpan> cols_;
  std::string* collect_ = nullptr;
  std::string text_;
  std::int32_t row_ = 0, col_ = 0;
  bool row_zero_ = false, drop_cell_ = false;
  engine::StyleId style_ = engine::kDefaultStyle;
  CellType type_ = CellType::Number;
  std::string v_, f_, is_, f_type_, f_si_, f_ref_;
  bool dynamic_ = false;  // the cell's metadata marks a dynamic array
  bool has_f_ = false;
  SharedBlocks shared_;
  std::map<std::pair<std::int32_t, std::int32_t>, engine::formula::FormulaPtr> array_parts_;
  std::size_t shared_cells_ = 0;  // formula cells counted in the shape table

  // Reading a piece of the data apart.
  engine::SheetRows* rows_ = nullptr;  // its rows; null when cells go to the sheet
  bool rows_seen_ = false;
  bool guessed_row_ = false;  // its first row (or cell) numbered by what came before it
  bool unordered_ = false;    // a cell met twice, or before one to its right or below
  std::pair<std::int32_t, std::int32_t> last_cell_{0, 0};
  std::uint64_t seq_ = 0;  // cells met so far
  std::uint64_t first_unparsed_seq_ = 0;
  // A cell of a shared formula block begun before the piece, read with its value only.
  struct Deferred {
    CellPos at;
    std::string si;
    Value cached;
    std::uint64_t seq;
  };
  std::vector<Deferred> deferred_;
};

// One piece of a cut sheet part, read apart on its own thread: everything that thread
// writes is here. It reads the shared inputs, the sheet's column and sheet formats, and
// takes formula trees from the shape table, which is safe to share.
struct Piece {
  Piece(const SheetHandler& whole, const SheetInput& whole_in)
      : names(whole_in.names),
        in{whole_in.sheet, whole_in.shared_strings, whole_in.strings_read,   whole_in.styles,
           names,          whole_in.shapes,         whole_in.dynamic_arrays, false},
        rows(whole_in.sheet),
        handler(whole, in, out, rows) {}
  engine::formula::SheetNames names;  // a copy: its lookups keep a cache of their own
  SheetInput in;
  SheetParts out;
  engine::SheetRows rows;
  SheetHandler handler;
};

bool SheetHandler::join(std::vector<std::unique_ptr<Piece>>& pieces) {
  // The pieces' rows follow one another, and no array formula's range reaches into a
  // later piece (its cells there would have to take their parts).
  std::int32_t last = 0;
  for (const auto& piece : pieces) {
    if (piece->rows.first_row() == 0) continue;
    if (piece->rows.first_row() <= last) return false;
    last = piece->rows.last_row();
  }
  std::int32_t next_first = std::numeric_limits<std::int32_t>::max();
  for (std::size_t k = pieces.size(); k-- > 0;) {
    for (const auto& part : pieces[k]->handler.array_parts_)
      if (part.first.first >= next_first) return false;
    if (pieces[k]->rows.first_row() != 0) next_first = pieces[k]->rows.first_row();
  }

  // Shared formula blocks as each piece begins: the masters of the pieces before it.
  std::vector<SharedBlocks> begun(pieces.size());
  SharedBlocks running = shared_;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    SheetHandler& h = pieces[k]->handler;
    if (!h.deferred_.empty()) begun[k] = running;
    for (auto& [si, master] : h.shared_) running[si] = master;
  }
  std::atomic<bool> failed{false};
  {
    // Each thread writes only its own piece.
    std::vector<std::jthread> helpers;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (pieces[k]->handler.deferred_.empty()) continue;
      helpers.emplace_back([&, k] {
        try {
          pieces[k]->handler.resolve_deferred(begun[k]);
        } catch (...) {
          failed = true;  // told again by the whole read
        }
      });
    }
  }
  if (failed) return false;

  for (auto& piece : pieces) {
    sheet_.adopt_rows(std::move(piece->rows));
    const SheetParts& o = piece->out;
    if (o.unparsed_formulas > 0 && out_.unparsed_formulas == 0)
      out_.first_unparsed = o.first_unparsed;
    out_.unparsed_formulas += o.unparsed_formulas;
    if (o.bad_string_cells > 0 && out_.bad_string_cells == 0)
      out_.first_bad_string = o.first_bad_string;
    out_.bad_string_cells += o.bad_string_cells;
    out_.row_zero_cells += o.row_zero_cells;
    out_.clamped_rows += o.clamped_rows;
    out_.verbatim_formulas = out_.verbatim_formulas || o.verbatim_formulas;
    for (const std::string& what : o.unkept) unkept(what);
    // Applied where the data ends, as a whole read applies them.
    for (auto& [pos, f] : piece->handler.array_parts_) array_parts_[pos] = std::move(f);
  }
  shared_ = std::move(running);
  return true;
}

// Makes the handlers of a cut sheet part's pieces and joins what they read.
class SheetPieces : public PieceHandlers {
 public:
  SheetPieces(SheetHandler& whole, const SheetInput& in) : whole_(whole), in_(in) {}
  SaxHandler& make(std::size_t, std::size_t) override {
    pieces_.push_back(std::make_unique<Piece>(whole_, in_));
    return pieces_.back()->handler;
  }
  bool finish(std::size_t index, bool parsed) override {
    return parsed && pieces_[index]->handler.readable_apart();
  }
  bool join() override { return whole_.join(pieces_); }
  void drop() override {
    std::size_t counted = 0;
    for (const auto& piece : pieces_) counted += piece->handler.shared_cells();
    in_.shapes.forget_cells(counted);
    pieces_.clear();
  }

 private:
  SheetHandler& whole_;
  const SheetInput& in_;
  std::vector<std::unique_ptr<Piece>> pieces_;
};

}  // namespace

double width_from_file(double w) {
  if (w <= 0) return 0;
  // Widths are stored with the cell padding; users see whole pixels of the
  // standard font's 7-pixel digit turned back into characters.
  double pixels = std::trunc(w * 7 + 0.5);
  double chars = pixels < 12 ? pixels / 12.0 : (pixels - 5) / 7.0;
  return std::trunc(chars * 100 + 0.5) / 100;
}

void split_header_footer(const std::string& text, std::string& left, std::string& center,
                         std::string& right) {
  left.clear();
  center.clear();
  right.clear();
  std::string* cur = &center;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      char c = text[i + 1];
      if (c == 'L' || c == 'C' || c == 'R') {
        cur = c == 'L' ? &left : c == 'C' ? &center : &right;
        ++i;
        continue;
      }
      if (c == '&') {
        *cur += "&&";
        ++i;
        continue;
      }
    }
    *cur += text[i];
  }
}

SheetParts read_sheet(ZipReader& zip, const std::string& part, SheetInput& in) {
  SheetParts out;
  SheetHandler h(in, out);
  WordWatch objects{"oleObjects", "controls"};
  const RawBytes watch = [&](std::string_view bytes) { objects.feed(bytes); };
  if (in.cut_rows) {
    SheetPieces pieces(h, in);
    parse_part_split(zip, part, h, pieces, "sheetData", "row", watch);
  } else
    parse_part(zip, part, h, watch);
  out.may_list_objects = objects.found();
  return out;
}

}  // namespace fileio
