#pragma once
// Sheet parts beside the cells: legacy comments, the VML of form buttons, the
// drawing twins some writers give them, and the older private record of buttons.

#include <map>
#include <string>
#include <vector>

#include "engine/sheet.hpp"
#include "engine/sheet_parts.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct PositionedComment {
  std::int32_t row, col;
  engine::Comment comment;
};
std::vector<PositionedComment> read_comments(ZipReader& zip, const std::string& part);

// The box a comment shows in (0-based cell as the drawing names it).
struct NoteBox {
  std::int32_t row = -1, col = -1;
  bool visible = false;
  double width = 0, height = 0;  // points
};

struct VmlContent {
  std::vector<engine::CommandButton> buttons;
  std::vector<NoteBox> notes;
  std::vector<std::string> shape_ids;  // each button's shape id in the controls list
  bool other_controls = false;         // check boxes, lists and the like (not buttons)
};
// The sheet part's controls list, in order: (shape id number, control name).
using ControlList = std::vector<std::pair<std::string, std::string>>;
// A button takes the name its shape id has in `controls`; writers that number their
// VML shapes otherwise (all "shape_0") are matched by order. Without a controls
// entry the shape's alternative text names it, else "Button n".
VmlContent read_vml(ZipReader& zip, const std::string& part, const ControlList& controls);
// Gives the sheet's comments the boxes the drawing shows them in.
void apply_note_boxes(engine::Sheet& s, const std::vector<NoteBox>& notes);

// The shapes of a drawing part (the twins some writers give form controls) and
// whether it holds anything else (pictures, charts, groups, connectors).
struct DrawingShapes {
  std::map<std::string, bool> hidden;  // shape id -> hidden
  bool other_content = false;
};
DrawingShapes read_drawing_shapes(ZipReader& zip, const std::string& part);

// The private part earlier versions kept command buttons in (sheet name -> buttons);
// read for their files, never written: buttons are form controls now.
inline constexpr const char* kButtonsPart = "scorvane/buttons.xml";
std::map<std::string, std::vector<engine::CommandButton>> read_buttons_part(ZipReader& zip);

}  // namespace fileio
