#pragma once
// Embedded objects and form controls a file brought (other than the command buttons
// the engine models): each one's entry in the sheet's object or control list, its
// VML shape, and the parts they relate to, kept as the file held them. Their anchors
// and the cells a control is linked to follow the sheet's structural edits.

#include <string>
#include <vector>

#include "engine/carried_part.hpp"
#include "engine/drawing.hpp"

namespace engine {

struct LegacyObject {
  bool control = false;       // in the sheet's <controls>, else in its <oleObjects>
  std::string entry;          // its element in that list (its anchor is rewritten on save)
  std::string shape;          // its VML shape (likewise)
  bool sheet_anchor = false;  // whether `entry` holds an anchor of its own
};

struct LegacyObjects {
  std::vector<LegacyObject> objects;
  // Two anchors for each object: its VML one (offsets in pixels), then its entry's one
  // (offsets in EMU; same cells as the first when the entry has none).
  std::vector<DrawingAnchor> anchors;
  std::string namespaces;                // the sheet root's declarations, for the entries
  std::string vml_namespaces;            // the VML root's declarations, for the shapes
  std::vector<std::string> shape_types;  // the VML shape types the shapes use
  // The parts the entries and shapes name: (relationship id, type URI, part); the
  // parts of control properties with the cells they link to as references.
  struct Link {
    bool from_vml = false;
    std::string id, type;
    CarriedPart part;
  };
  std::vector<Link> links;
  // The cells the controls link to, in their property parts and in their shapes
  // (`part` names the property part, or the shape as "#shapeN", N its object's index).
  std::vector<CarriedChart> cell_links;
  bool empty() const { return objects.empty(); }
};

}  // namespace engine
