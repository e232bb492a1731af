#include "fileio/xlsx_styles_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "fileio/xml_sax.hpp"

namespace fileio {

using engine::Style;

namespace {

const std::vector<std::uint32_t> kDefaultTheme = {
    0xFFFFFF, 0x000000, 0xE7E6E6, 0x44546A, 0x4472C4, 0xED7D31,
    0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47, 0x0563C1, 0x954F72,
};

// The legacy indexed palette (indices 8..63; 0..7 repeat the first eight).
const std::uint32_t kIndexed[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

std::uint32_t parse_hex(std::string_view s) {
  std::uint32_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return v;
}

int parse_int(const char* s, int fallback = 0) {
  if (!s) return fallback;
  int v = fallback;
  std::string_view sv(s);
  auto r = std::from_chars(sv.data(), sv.data() + sv.size(), v);
  if (r.ec != std::errc()) return fallback;
  return v;
}

double parse_double(const char* s, double fallback = 0) {
  if (!s) return fallback;
  double v = fallback;
  std::string_view sv(s);
  auto r = std::from_chars(sv.data(), sv.data() + sv.size(), v);
  if (r.ec != std::errc()) return fallback;
  return v;
}

bool parse_bool_attr(const char* s, bool absent) {
  if (!s) return absent;
  std::string_view v(s);
  return v == "1" || v == "true";
}

std::uint32_t apply_tint(std::uint32_t rgb, double tint) {
  if (tint == 0) return rgb;
  double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
         b = (rgb & 0xFF) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double l = (mx + mn) / 2, h = 0, s = 0;
  if (mx != mn) {
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r)
      h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
      h = (b - r) / d + 2;
    else
      h = (r - g) / d + 4;
    h /= 6;
  }
  l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double rr = l, gg = l, bb = l;
  if (s != 0) {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    rr = hue(p, q, h + 1.0 / 3);
    gg = hue(p, q, h);
    bb = hue(p, q, h - 1.0 / 3);
  }
  auto to8 = [](double x) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(x * 255), 0L, 255L));
  };
  return to8(rr) << 16 | to8(gg) << 8 | to8(bb);
}

class ThemeHandler : public SaxHandler {
 public:
  std::vector<std::uint32_t> colors = kDefaultTheme;
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "clrScheme") {
      in_scheme_ = true;
      return;
    }
    if (!in_scheme_) return;
    static const std::map<std::string_view, int> kSlots = {
        {"lt1", 0},     {"dk1", 1},     {"lt2", 2},     {"dk2", 3},
        {"accent1", 4}, {"accent2", 5}, {"accent3", 6}, {"accent4", 7},
        {"accent5", 8}, {"accent6", 9}, {"hlink", 10},  {"folHlink", 11}};
    if (auto it = kSlots.find(name); it != kSlots.end()) {
      slot_ = it->second;
    } else if (slot_ >= 0 && name == "srgbClr") {
      if (const char* v = a.get("val")) colors[slot_] = parse_hex(v);
    } else if (slot_ >= 0 && name == "sysClr") {
      if (const char* v = a.get("lastClr")) colors[slot_] = parse_hex(v);
    }
  }
  void on_end(std::string_view name) override {
    if (name == "clrScheme") in_scheme_ = false;
    if (name.size() > 2 && slot_ >= 0 &&
        (name == "lt1" || name == "dk1" || name == "lt2" || name == "dk2" ||
         name.substr(0, 6) == "accent" || name == "hlink" || name == "folHlink"))
      slot_ = -1;
  }

 private:
  bool in_scheme_ = false;
  int slot_ = -1;
};

struct RawXf {
  int num_fmt = 0, font = 0, fill = 0, border = 0;
  engine::Alignment alignment;
  bool locked = true, hidden = false;
};

}  // namespace

engine::Color file_color(const XmlAttrs& a, const std::vector<std::uint32_t>& theme,
                         const std::vector<std::uint32_t>& indexed) {
  if (parse_bool_attr(a.get("auto"), false)) return {};
  double tint = parse_double(a.get("tint"));
  if (const char* rgb = a.get("rgb")) {
    return engine::Color::from_rgb(apply_tint(parse_hex(rgb) & 0xFFFFFF, tint));
  }
  if (const char* th = a.get("theme")) {
    int i = parse_int(th, -1);
    if (i >= 0 && static_cast<std::size_t>(i) < theme.size())
      return engine::Color::from_rgb(apply_tint(theme[static_cast<std::size_t>(i)], tint));
    return {};
  }
  if (const char* ix = a.get("indexed")) {
    int i = parse_int(ix, -1);
    if (i == 64 || i == 65 || i < 0) return {};
    std::uint32_t rgb = 0;
    if (!indexed.empty()) {
      if (static_cast<std::size_t>(i) >= indexed.size()) return {};
      rgb = indexed[static_cast<std::size_t>(i)];
    } else {
      rgb = kIndexed[i < 8 ? i : (i - 8) % 56];
    }
    return engine::Color::from_rgb(apply_tint(rgb, tint));
  }
  return {};
}

namespace {

class StylesHandler : public SaxHandler {
 public:
  explicit StylesHandler(const std::vector<std::uint32_t>& theme) : theme_(theme) {}

  std::map<int, std::string> num_fmts;
  std::vector<engine::Font> fonts;
  std::vector<engine::Fill> fills;
  std::vector<engine::Borders> borders;
  std::vector<RawXf> xfs;
  std::vector<std::uint32_t> indexed;
  std::vector<engine::FormatChange> dxfs;
  bool custom_slicer_styles = false;
  std::vector<std::string> unkept;

  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name == "slicerStyle") custom_slicer_styles = true;
    // Cells keep how their named styles look, not the names; the built-in names are
    // the programs' own.
    if (name == "cellStyle" && !a.get("builtinId")) note("自定义单元格样式");
    if (name == "tableStyle") note("自定义表格样式");
    if (section_ == Section::Dxfs && name == "extLst") note("条件格式的格式扩展");
    if (section_ == Section::Dxfs) {
      dxf_element(name, a);
    } else if (name == "dxfs") {
      section_ = Section::Dxfs;
    } else if (name == "numFmt") {
      const char* code = a.get("formatCode");
      num_fmts[parse_int(a.get("numFmtId"), -1)] = code ? decode_ooxml_escapes(code) : "General";
    } else if (name == "fonts") {
      section_ = Section::Fonts;
    } else if (name == "fills") {
      section_ = Section::Fills;
    } else if (name == "borders") {
      section_ = Section::Borders;
    } else if (name == "cellXfs") {
      section_ = Section::CellXfs;
    } else if (name == "cellStyleXfs" || name == "cellStyles") {
      section_ = Section::Other;
    } else if (name == "indexedColors") {
      indexed.clear();
    } else if (name == "rgbColor") {
      if (const char* v = a.get("rgb")) indexed.push_back(parse_hex(v) & 0xFFFFFF);
    } else if (section_ == Section::Fonts) {
      font_element(name, a);
    } else if (section_ == Section::Fills) {
      fill_element(name, a);
    } else if (section_ == Section::Borders) {
      border_element(name, a);
    } else if (section_ == Section::CellXfs) {
      xf_element(name, a);
    }
  }

  void on_end(std::string_view name) override {
    if (name == "fonts" || name == "fills" || name == "borders" || name == "cellXfs" ||
        name == "cellStyleXfs" || name == "dxfs" || name == "cellStyles") {
      section_ = Section::None;
    } else if (section_ == Section::Borders && edge_ && is_edge(name)) {
      edge_ = nullptr;
    }
  }

 private:
  enum class Section { None, Fonts, Fills, Borders, CellXfs, Dxfs, Other };
  void note(const char* what) {
    if (std::find(unkept.begin(), unkept.end(), what) == unkept.end()) unkept.emplace_back(what);
  }
  bool dxf_font_ = false, dxf_bg_ = false;

  // A conditional format's difference format: only what it names changes.
  void dxf_element(std::string_view name, const XmlAttrs& a) {
    if (name == "dxf") {
      dxfs.emplace_back();
      dxf_font_ = dxf_bg_ = false;
      return;
    }
    if (dxfs.empty()) return;
    engine::FormatChange& d = dxfs.back();
    const char* val = a.get("val");
    if (name == "font") {
      dxf_font_ = true;
    } else if (name == "fill" || name == "border" || name == "alignment") {
      dxf_font_ = false;
    } else if (dxf_font_ && name == "b") {
      d.bold = parse_bool_attr(val, true);
    } else if (dxf_font_ && name == "i") {
      d.italic = parse_bool_attr(val, true);
    } else if (dxf_font_ && name == "strike") {
      d.strikethrough = parse_bool_attr(val, true);
    } else if (dxf_font_ && name == "u") {
      std::string_view v = val ? val : "single";
      d.underline = v == "double" ? engine::Underline::Double
                    : v == "none" ? engine::Underline::None
                                  : engine::Underline::Single;
    } else if (dxf_font_ && name == "color") {
      d.font_color = color(a, false);
    } else if (name == "numFmt") {
      if (const char* code = a.get("formatCode")) d.number_format = decode_ooxml_escapes(code);
    } else if (name == "bgColor") {
      d.fill_color = color(a, false);
      dxf_bg_ = true;
    } else if (name == "fgColor" && !dxf_bg_) {
      d.fill_color = color(a, false);
    }
  }
  Section section_ = Section::None;
  const std::vector<std::uint32_t>& theme_;
  engine::Border* edge_ = nullptr;
  bool in_pattern_ = false;

  static bool is_edge(std::string_view n) {
    return n == "left" || n == "right" || n == "top" || n == "bottom" || n == "diagonal" ||
           n == "start" || n == "end";
  }

  engine::Color color(const XmlAttrs& a, bool font) const {
    // Text in the theme's dark colour is what every default font carries.
    if (font && !a.get("rgb") && parse_int(a.get("theme"), -1) == 1 &&
        parse_double(a.get("tint")) == 0)
      return {};
    return file_color(a, theme_, indexed);
  }

  void font_element(std::string_view name, const XmlAttrs& a) {
    if (name == "font") {
      fonts.emplace_back();
      // Fonts without a size or name in the file are the defaults of the format.
      fonts.back().name = "Calibri";
      return;
    }
    if (fonts.empty()) return;
    engine::Font& f = fonts.back();
    const char* val = a.get("val");
    if (name == "name" || name == "rFont") {
      if (val) f.name = val;
    } else if (name == "sz") {
      f.size = parse_double(val, 11);
    } else if (name == "b") {
      f.bold = parse_bool_attr(val, true);
    } else if (name == "i") {
      f.italic = parse_bool_attr(val, true);
    } else if (name == "strike") {
      f.strikethrough = parse_bool_attr(val, true);
    } else if (name == "outline") {
      f.outline = parse_bool_attr(val, true);
    } else if (name == "shadow") {
      f.shadow = parse_bool_attr(val, true);
    } else if (name == "u") {
      std::string_view v = val ? val : "single";
      f.underline = v == "double"             ? engine::Underline::Double
                    : v == "singleAccounting" ? engine::Underline::SingleAccounting
                    : v == "doubleAccounting" ? engine::Underline::DoubleAccounting
                    : v == "none"             ? engine::Underline::None
                                              : engine::Underline::Single;
    } else if (name == "vertAlign") {
      std::string_view v = val ? val : "";
      f.superscript = v == "superscript";
      f.subscript = v == "subscript";
    } else if (name == "color") {
      f.color = color(a, true);
    }
  }

  void fill_element(std::string_view name, const XmlAttrs& a) {
    if (name == "fill") {
      fills.emplace_back();
      in_pattern_ = false;
      return;
    }
    if (fills.empty()) return;
    engine::Fill& f = fills.back();
    if (name == "patternFill") {
      const char* type = a.get("patternType");
      // Patterns other than solid are shown as their foreground colour.
      f.solid = type && std::string_view(type) != "none" && std::string_view(type) != "gray125";
      in_pattern_ = true;
    } else if (name == "fgColor" && in_pattern_) {
      f.color = color(a, false);
    } else if (name == "gradientFill") {
      f.solid = true;
    } else if (name == "color" && !in_pattern_ && f.color.automatic) {
      f.color = color(a, false);  // first stop of a gradient
    }
  }

  void border_element(std::string_view name, const XmlAttrs& a) {
    if (name == "border") {
      borders.emplace_back();
      up_ = parse_bool_attr(a.get("diagonalUp"), false);
      down_ = parse_bool_attr(a.get("diagonalDown"), false);
      return;
    }
    if (borders.empty()) return;
    engine::Borders& b = borders.back();
    if (is_edge(name)) {
      engine::Border* target = nullptr;
      if (name == "left" || name == "start") target = &b.left;
      if (name == "right" || name == "end") target = &b.right;
      if (name == "top") target = &b.top;
      if (name == "bottom") target = &b.bottom;
      engine::Border parsed = line_style(a.get("style"));
      if (name == "diagonal") {
        diag_ = parsed;
        edge_ = &diag_;
        if (up_) b.diagonal_up = parsed;
        if (down_) b.diagonal_down = parsed;
        return;
      }
      *target = parsed;
      edge_ = target;
    } else if (name == "color" && edge_) {
      edge_->color = color(a, false);
      if (edge_ == &diag_) {
        if (up_) b.diagonal_up.color = diag_.color;
        if (down_) b.diagonal_down.color = diag_.color;
      }
    }
  }

  static engine::Border line_style(const char* s) {
    using engine::BorderWeight;
    using engine::LineStyle;
    engine::Border b;
    std::string_view v = s ? s : "none";
    struct Map {
      std::string_view name;
      LineStyle line;
      BorderWeight weight;
    };
    static const Map kMap[] = {
        {"thin", LineStyle::Continuous, BorderWeight::Thin},
        {"medium", LineStyle::Continuous, BorderWeight::Medium},
        {"thick", LineStyle::Continuous, BorderWeight::Thick},
        {"hair", LineStyle::Continuous, BorderWeight::Hairline},
        {"dashed", LineStyle::Dash, BorderWeight::Thin},
        {"mediumDashed", LineStyle::Dash, BorderWeight::Medium},
        {"dotted", LineStyle::Dot, BorderWeight::Thin},
        {"double", LineStyle::Double, BorderWeight::Thick},
        {"dashDot", LineStyle::DashDot, BorderWeight::Thin},
        {"mediumDashDot", LineStyle::DashDot, BorderWeight::Medium},
        {"dashDotDot", LineStyle::DashDotDot, BorderWeight::Thin},
        {"mediumDashDotDot", LineStyle::DashDotDot, BorderWeight::Medium},
        {"slantDashDot", LineStyle::SlantDashDot, BorderWeight::Medium},
    };
    for (const auto& m : kMap) {
      if (m.name == v) {
        b.line = m.line;
        b.weight = m.weight;
      }
    }
    return b;
  }

  void xf_element(std::string_view name, const XmlAttrs& a) {
    if (name == "xf") {
      RawXf x;
      x.num_fmt = parse_int(a.get("numFmtId"));
      x.font = parse_int(a.get("fontId"));
      x.fill = parse_int(a.get("fillId"));
      x.border = parse_int(a.get("borderId"));
      xfs.push_back(x);
      return;
    }
    if (xfs.empty()) return;
    RawXf& x = xfs.back();
    if (name == "alignment") {
      using engine::HAlign;
      using engine::VAlign;
      std::string_view h = a.get("horizontal") ? a.get("horizontal") : "general";
      x.alignment.horizontal = h == "left"               ? HAlign::Left
                               : h == "center"           ? HAlign::Center
                               : h == "right"            ? HAlign::Right
                               : h == "fill"             ? HAlign::Fill
                               : h == "justify"          ? HAlign::Justify
                               : h == "centerContinuous" ? HAlign::CenterAcrossSelection
                               : h == "distributed"      ? HAlign::Distributed
                                                         : HAlign::General;
      std::string_view v = a.get("vertical") ? a.get("vertical") : "bottom";
      x.alignment.vertical = v == "top"           ? VAlign::Top
                             : v == "center"      ? VAlign::Center
                             : v == "justify"     ? VAlign::Justify
                             : v == "distributed" ? VAlign::Distributed
                                                  : VAlign::Bottom;
      x.alignment.wrap = parse_bool_attr(a.get("wrapText"), false);
      x.alignment.shrink = parse_bool_attr(a.get("shrinkToFit"), false);
      x.alignment.indent =
          static_cast<std::uint8_t>(std::clamp(parse_int(a.get("indent")), 0, 250));
      int rot = parse_int(a.get("textRotation"));
      // The file stores downward angles as 91..180.
      if (rot > 90 && rot <= 180) rot = 90 - rot;
      if (rot != 255) rot = std::clamp(rot, -90, 90);
      x.alignment.rotation = static_cast<std::int16_t>(rot);
      int ro = parse_int(a.get("readingOrder"));
      x.alignment.reading_order = ro == 1   ? engine::ReadingOrder::LeftToRight
                                  : ro == 2 ? engine::ReadingOrder::RightToLeft
                                            : engine::ReadingOrder::Context;
    } else if (name == "protection") {
      x.locked = parse_bool_attr(a.get("locked"), true);
      x.hidden = parse_bool_attr(a.get("hidden"), false);
    }
  }

  bool up_ = false, down_ = false;
  engine::Border diag_;
};

}  // namespace

std::string builtin_number_format(int id) {
  static const std::map<int, std::string> kBuiltin = {
      {0, "General"},
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {5, "\"¥\"#,##0;\"¥\"\\-#,##0"},
      {6, "\"¥\"#,##0;[Red]\"¥\"\\-#,##0"},
      {7, "\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
      {8, "\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13, "# ?\?/?\?"},
      {14, "yyyy/m/d"},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      {22, "yyyy/m/d h:mm"},
      {27, "yyyy\"年\"m\"月\""},
      {28, "m\"月\"d\"日\""},
      {29, "m\"月\"d\"日\""},
      {30, "m-d-yy"},
      {31, "yyyy\"年\"m\"月\"d\"日\""},
      {32, "h\"时\"mm\"分\""},
      {33, "h\"时\"mm\"分\"ss\"秒\""},
      {34, "上午/下午h\"时\"mm\"分\""},
      {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
      {36, "yyyy\"年\"m\"月\""},
      {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"},
      {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
      {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
      {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
      {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mm:ss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
      {50, "yyyy\"年\"m\"月\""},
      {51, "m\"月\"d\"日\""},
      {52, "yyyy\"年\"m\"月\""},
      {53, "m\"月\"d\"日\""},
      {54, "m\"月\"d\"日\""},
      {55, "上午/下午h\"时\"mm\"分\""},
      {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
      {57, "yyyy\"年\"m\"月\""},
      {58, "m\"月\"d\"日\""},
  };
  auto it = kBuiltin.find(id);
  return it == kBuiltin.end() ? "" : it->second;
}

std::vector<std::uint32_t> read_theme_colors(ZipReader& zip, const std::string& part) {
  if (part.empty() || !zip.has(part)) return kDefaultTheme;
  ThemeHandler h;
  parse_part(zip, part, h);
  return h.colors;
}

StylesTable default_styles() {
  Style s;
  s.font.name = "Calibri";
  return {{engine::intern_style(s)}};
}

StylesTable read_styles(ZipReader& zip, const std::string& part,
                        const std::vector<std::uint32_t>& theme) {
  StylesHandler h(theme);
  parse_part(zip, part, h);
  StylesTable out;
  if (h.xfs.empty()) {
    out = default_styles();
    out.dxfs = h.dxfs;
    out.custom_slicer_styles = h.custom_slicer_styles;
    out.unkept = h.unkept;
    out.indexed = h.indexed;
    return out;
  }
  out.dxfs = h.dxfs;
  out.custom_slicer_styles = h.custom_slicer_styles;
  out.unkept = h.unkept;
  out.indexed = h.indexed;
  for (std::size_t i = 0; i < h.xfs.size(); ++i) {
    const RawXf& x = h.xfs[i];
    auto out_of_range = [&](int idx, std::size_t n, const char* what) {
      if (idx < 0 || static_cast<std::size_t>(idx) >= n) {
        fail(std::string("单元格格式 ") + std::to_string(i) + " 引用的" + what + "序号 " +
             std::to_string(idx) + " 超出范围");
      }
    };
    Style s;
    if (!h.fonts.empty()) {
      out_of_range(x.font, h.fonts.size(), "字体");
      s.font = h.fonts[x.font];
    } else {
      s.font.name = "Calibri";
    }
    // Files in the wild point at missing fills and borders; those mean none.
    if (x.fill >= 0 && static_cast<std::size_t>(x.fill) < h.fills.size()) s.fill = h.fills[x.fill];
    if (x.border >= 0 && static_cast<std::size_t>(x.border) < h.borders.size())
      s.borders = h.borders[x.border];
    if (auto it = h.num_fmts.find(x.num_fmt); it != h.num_fmts.end()) {
      s.number_format = it->second;
    } else {
      std::string code = builtin_number_format(x.num_fmt);
      s.number_format = code.empty() ? "General" : code;
    }
    s.alignment = x.alignment;
    s.locked = x.locked;
    s.hidden = x.hidden;
    out.cell_xfs.push_back(engine::intern_style(s));
  }
  return out;
}

}  // namespace fileio
