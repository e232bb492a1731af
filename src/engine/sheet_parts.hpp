#pragma once
// The plain parts of a sheet besides its cells: page set-up, protection, comments,
// command buttons.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class Visibility : std::uint8_t { Visible, Hidden, VeryHidden };
enum class Orientation : std::uint8_t { Portrait, Landscape };

// Margins in points (72 to the inch).
struct PageSetup {
  int paper_size = 9;  // the host's paper code; 9 = A4
  Orientation orientation = Orientation::Portrait;
  double left_margin = 54, right_margin = 54, top_margin = 72, bottom_margin = 72;
  double header_margin = 36, footer_margin = 36;
  bool center_horizontally = false;
  bool center_vertically = false;
  std::string left_header, center_header, right_header;
  std::string left_footer, center_footer, right_footer;
  std::string print_title_rows;     // "$1:$2", empty for none
  std::string print_title_columns;  // "$A:$B", empty for none
  bool print_gridlines = false;
  int zoom = 100;
  bool operator==(const PageSetup&) const = default;
};

struct Protection {
  bool on = false;
  std::uint16_t password_hash = 0;  // the legacy 16-bit hash; 0 = no password
  bool drawing_objects = false;
  bool contents = true;
  bool scenarios = false;
  bool operator==(const Protection&) const = default;
};

// The legacy sheet-protection hash the workbook file format stores.
std::uint16_t legacy_password_hash(const std::string& password);

struct Comment {
  std::string text;
  std::string author;
  bool operator==(const Comment&) const = default;
};

// A named form button on a sheet that runs a macro.
struct CommandButton {
  std::string name;
  std::string caption;
  std::string macro;
  bool visible = true;
  bool operator==(const CommandButton&) const = default;
};

}  // namespace engine
