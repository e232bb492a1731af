#pragma once
// The styles part of a workbook: cell formats (cellXfs) turned into engine styles.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sheet_parts.hpp"
#include "engine/style.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// The theme's colour scheme in the order styles index it (lt1, dk1, lt2, dk2,
// accent1..6, hlink, folHlink); the default office scheme when a file has no theme.
std::vector<std::uint32_t> read_theme_colors(ZipReader& zip, const std::string& part);

struct StylesTable {
  std::vector<engine::StyleId> cell_xfs;   // xf index -> engine style
  std::vector<engine::FormatChange> dxfs;  // conditional formats' difference formats
  bool custom_slicer_styles = false;       // slicer styles of the file's own (not kept)
  std::vector<std::string> unkept;         // what is not kept, in users' words
  // The palettes colours name: the theme's (set by the caller), the file's own indexed.
  std::vector<std::uint32_t> theme, indexed;
};
class XmlAttrs;
// A colour element (rgb, theme with tint, indexed) in the palettes given; automatic
// when it names none.
engine::Color file_color(const XmlAttrs& a, const std::vector<std::uint32_t>& theme,
                         const std::vector<std::uint32_t>& indexed);
StylesTable read_styles(ZipReader& zip, const std::string& part,
                        const std::vector<std::uint32_t>& theme);
// The engine style an absent styles part implies for every cell.
StylesTable default_styles();

// The number format code of a built-in format id, "" for an unknown id.
std::string builtin_number_format(int id);

}  // namespace fileio
