#pragma once
// Cell positions, rectangles and sheet identities, 1-based like a spreadsheet.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cell_text/quote_input.hpp"

namespace engine {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxCols = 16384;

// A sheet's identity: unique within the process, never reused, so a formula can
// hold on to a sheet across renames and moves.
using SheetId = std::uint32_t;
inline constexpr SheetId kNoSheet = 0;

// Refusals of the engine carry a Chinese description, as a spreadsheet shows it.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using cell_text::quote_input;  // user text quoted in a message

struct CellPos {
  std::int32_t row = 1;
  std::int32_t col = 1;
  bool operator==(const CellPos&) const = default;
};

struct Rect {
  std::int32_t top = 1;
  std::int32_t left = 1;
  std::int32_t bottom = 1;
  std::int32_t right = 1;

  static Rect cell(std::int32_t row, std::int32_t col) { return {row, col, row, col}; }
  static Rect of(CellPos a, CellPos b);  // normalises reversed corners
  std::int32_t rows() const { return bottom - top + 1; }
  std::int32_t cols() const { return right - left + 1; }
  std::int64_t size() const { return std::int64_t{rows()} * cols(); }
  bool contains(std::int32_t row, std::int32_t col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
  bool contains(const Rect& r) const {
    return r.top >= top && r.bottom <= bottom && r.left >= left && r.right <= right;
  }
  bool intersects(const Rect& r) const {
    return !(r.bottom < top || r.top > bottom || r.right < left || r.left > right);
  }
  bool operator==(const Rect&) const = default;
};

bool valid_pos(std::int32_t row, std::int32_t col);
// Throws Error unless the rectangle lies inside the sheet's bounds.
void check_rect(const Rect& r);

// "A" = 1 ... "XFD" = 16384; 0 when the text is no column name.
std::int32_t column_from_letters(std::string_view letters);
std::string column_letters(std::int32_t col);
// "B7" style addresses without sheet or '$'.
std::string a1_name(std::int32_t row, std::int32_t col);
std::string a1_name(const Rect& r);

// Parses "B7", "$B$7", "A1:C3", "A:A", "3:5" (no sheet part). Whole columns and rows
// extend to the sheet's bounds.
std::optional<Rect> parse_a1_rect(std::string_view text);

}  // namespace engine
