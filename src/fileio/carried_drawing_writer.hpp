#pragma once
// A carried drawing written back: its parts under names of their own (the library
// names its drawings, charts and pictures drawingN, chartN, imageN), its anchors as
// the model has moved them, its charts naming the cells as they now stand. A sheet
// with charts of the engine's own has one drawing: the carried objects join it.

#include <string>
#include <vector>

#include "engine/drawing.hpp"
#include "engine/workbook.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct CarriedDrawingXml {
  std::string part;  // the drawing's part name in the package written
  std::string head, tail;
  std::string namespaces;  // the drawing root's declarations, for anchors moved elsewhere
  std::vector<std::string> anchors;
  std::string relationships;               // the drawing's <Relationship> elements
  std::vector<engine::CarriedPart> parts;  // the rest, ready to store
  bool empty() const { return anchors.empty(); }
};

// A drawing of a sheet of `wb`, its parts named for the sheet numbered `number` in
// the save.
CarriedDrawingXml carried_drawing_xml(const engine::Drawing& d, const engine::Workbook& wb,
                                      std::size_t number);

// Stores the drawing and its parts and links it to the sheet (`sheet_xml` is the
// worksheet part `sheet_part`, `types` the content types part; the caller stores both).
void insert_carried_drawing(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                            std::string& types, const CarriedDrawingXml& d);

// A part kept around its cell references, with each reference as it now stands
// (`in_attribute`: the references are attribute values).
std::string references_xml(const engine::CarriedChart& c, const engine::formula::SheetNames& names,
                           bool in_attribute);
// An element moved into another part takes the declarations of its own part's root
// along (those it does not declare itself).
std::string with_namespaces(const std::string& element, const std::string& declarations);
// "xl/charts/chart1.xml" -> "xl/charts/kept2_chart1.xml" for the tag "kept2_".
std::string renamed_part(const std::string& name, const std::string& tag);
// A relationships part holding `elements`.
std::string relationships_part(std::string_view elements);
// Adds a relationship to the relationships of `part` (creating them when it has none).
void add_relationship(ZipWriter& zip, const std::string& part, std::string_view id,
                      std::string_view type, std::string_view target);

}  // namespace fileio
