#pragma once
// Cell styles. Every distinct style is stored once in a process-wide pool and cells
// carry its id, so a million cells of one format cost one style.

#include <cstdint>
#include <string>

namespace engine {

struct Color {
  bool automatic = true;
  std::uint32_t rgb = 0;  // 0xRRGGBB when not automatic
  static Color from_rgb(std::uint32_t rgb) { return {false, rgb & 0xFFFFFF}; }
  bool operator==(const Color&) const = default;
};

enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };

struct Font {
  std::string name = "宋体";
  double size = 11;
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  bool strikethrough = false;
  bool superscript = false;
  bool subscript = false;
  bool outline = false;
  bool shadow = false;
  Color color;
  bool operator==(const Font&) const = default;
};

enum class HAlign : std::uint8_t {
  General,
  Left,
  Center,
  Right,
  Fill,
  Justify,
  CenterAcrossSelection,
  Distributed
};
enum class VAlign : std::uint8_t { Top, Center, Bottom, Justify, Distributed };
enum class ReadingOrder : std::uint8_t { Context, LeftToRight, RightToLeft };

struct Alignment {
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  bool shrink = false;
  std::uint8_t indent = 0;
  std::int16_t rotation = 0;  // -90..90 degrees, 255 = stacked vertically
  ReadingOrder reading_order = ReadingOrder::Context;
  bool operator==(const Alignment&) const = default;
};

enum class LineStyle : std::uint8_t {
  None,
  Continuous,
  Dash,
  Dot,
  DashDot,
  DashDotDot,
  Double,
  SlantDashDot
};
enum class BorderWeight : std::uint8_t { Hairline, Thin, Medium, Thick };

struct Border {
  LineStyle line = LineStyle::None;
  BorderWeight weight = BorderWeight::Thin;
  Color color;
  bool operator==(const Border&) const = default;
};

struct Borders {
  Border left, right, top, bottom, diagonal_down, diagonal_up;
  bool operator==(const Borders&) const = default;
};

struct Fill {
  bool solid = false;  // false: no fill
  Color color;
  bool operator==(const Fill&) const = default;
};

struct Style {
  Font font;
  Alignment alignment;
  Borders borders;
  Fill fill;
  std::string number_format = "General";
  bool locked = true;
  bool hidden = false;
  bool operator==(const Style&) const = default;
};

using StyleId = std::uint32_t;
inline constexpr StyleId kDefaultStyle = 0;

// The pool: id 0 is the default style. Safe to use from several threads at once (report
// files are prepared on worker threads while the command adds styles).
StyleId intern_style(const Style& style);
const Style& style_of(StyleId id);
std::size_t style_count();

}  // namespace engine
