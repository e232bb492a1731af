#pragma once
// Column letters and A1 names of cells and rectangles, 1-based like a spreadsheet:
// shared by the embedded engine and the host interface.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cell_text {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxCols = 16384;

struct Span {
  std::int32_t top = 1, left = 1, bottom = 1, right = 1;
  bool operator==(const Span&) const = default;
};

// "A" = 1 ... "XFD" = 16384; 0 when the text is no column name.
std::int32_t column_from_letters(std::string_view letters);
std::string column_letters(std::int32_t col);
// "B7" style addresses without sheet or '$'.
std::string a1_name(std::int32_t row, std::int32_t col);
std::string a1_name(const Span& r);  // "B7", "A1:C3"
// Parses "B7", "$B$7", "A1:C3", "A:A", "3:5" (no sheet part). Whole columns and rows
// extend to the sheet's bounds; reversed corners are put in order.
std::optional<Span> parse_a1(std::string_view text);

}  // namespace cell_text
