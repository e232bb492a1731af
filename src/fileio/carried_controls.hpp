#pragma once
// Embedded objects and form controls carried through a save: read from the sheet's
// object and control lists, its VML part and the parts they name; written back with
// their shapes joining the VML the engine writes for comments and buttons (or in a
// VML part of their own), shape ids renumbered clear of the engine's.

#include <string>
#include <vector>

#include "engine/legacy_objects.hpp"
#include "engine/workbook.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// The objects of the worksheet part `sheet_part` whose VML part is `vml_part` ("" for
// none); controls whose shape id is in `left_out` (the buttons the engine models) are
// not among them. Throws FormatError when they cannot be carried as they stand.
engine::LegacyObjects read_legacy_objects(ZipReader& zip, const std::string& sheet_part,
                                          const std::string& vml_part,
                                          const std::vector<std::string>& left_out,
                                          const engine::formula::SheetNames& names);

// The numbers of the VML shapes of `o` (the ids their twins in a drawing have).
std::vector<std::string> legacy_shape_numbers(const engine::LegacyObjects& o);

struct CarriedControlsXml {
  std::string tag;                           // "keptN_", before the names of the parts of sheet N
  std::vector<bool> control;                 // each object's list: controls, else objects
  std::vector<std::string> entries, shapes;  // anchors and relationship ids as written
  std::string namespaces, vml_namespaces;
  std::vector<std::string> shape_types;
  struct Link {
    bool from_vml;
    std::string id, type, target;
  };
  std::vector<Link> links;                 // ids as read; targets as written
  std::vector<engine::CarriedPart> parts;  // renamed, with their links as they now stand
  bool empty() const { return entries.empty(); }
};

CarriedControlsXml carried_controls_xml(const engine::LegacyObjects& o, const engine::Workbook& wb,
                                        std::size_t number);

// Stores the parts, joins the shapes to the sheet's VML part (or writes one) and the
// entries to the sheet's lists. Call after the buttons are patched in.
void insert_carried_controls(ZipWriter& zip, const std::string& sheet_part, std::string& sheet_xml,
                             std::string& types, const CarriedControlsXml& c);

}  // namespace fileio
