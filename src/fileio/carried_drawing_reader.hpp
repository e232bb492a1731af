#pragma once
// A sheet's drawing read to be carried through a save: its objects with their
// anchors, every part it relates to (pictures, charts with their styles and
// colours, shapes' images) as bytes with their content types, and the cell
// references of its charts parsed so that they can follow the cells.

#include <optional>
#include <string>
#include <vector>

#include "engine/drawing.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// Objects whose shape id is in `left_out` (the drawing twins some writers give form
// buttons, which are written as buttons) are not kept. Throws FormatError when the
// drawing part is no XML it can read.
engine::Drawing read_carried_drawing(ZipReader& zip, const std::string& part,
                                     const engine::formula::SheetNames& names,
                                     const std::vector<std::string>& left_out);

// A chart sheet with its drawing; nullopt when it relates to more than its drawing
// (which would not be kept). Throws FormatError when a part is no XML it can read.
std::optional<engine::ChartSheet> read_chart_sheet(ZipReader& zip, const std::string& part,
                                                   const engine::formula::SheetNames& names);

}  // namespace fileio
