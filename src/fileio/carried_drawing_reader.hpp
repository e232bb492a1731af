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

struct Relationship;

// Every part `part` relates to, however deep, each with the type of the relationship
// that reached it, and the relationship parts on the way (type ""); `part` itself is
// not among them. Parts of sheets and the workbook are never reached. Throws
// FormatError when an XML part among them does not parse.
std::vector<std::pair<std::string, engine::CarriedPart>> related_parts(ZipReader& zip,
                                                                       const std::string& part);
// The content type of the target of `r`, as the package declares it or as its kind is.
std::string content_type_of(ZipReader& zip, const Relationship& r);

// A cell reference of a carried part (a chart's series, a control's linked cell) as a
// formula at A1; null when it does not parse or names a sheet the workbook lacks.
engine::formula::FormulaPtr parse_reference(const std::string& text,
                                            const engine::formula::SheetNames& names);

// The part `name` (text `xml`) around the references at `spans` (in order, apart).
engine::CarriedChart references_at(const std::string& name, const std::string& xml,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& spans,
                                   const engine::formula::SheetNames& names);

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
