#pragma once
// Sheet parts beside the cells: legacy comments, the VML of form buttons, and our
// own record of command buttons.

#include <map>
#include <string>
#include <vector>

#include "engine/sheet_parts.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct PositionedComment {
  std::int32_t row, col;
  engine::Comment comment;
};
std::vector<PositionedComment> read_comments(ZipReader& zip, const std::string& part);

struct VmlContent {
  std::vector<engine::CommandButton> buttons;
  bool other_controls = false;  // check boxes, lists and the like, which are not kept
};
// control_names: VML shape id number -> the control's name from the sheet part.
VmlContent read_vml(ZipReader& zip, const std::string& part,
                    const std::map<std::string, std::string>& control_names);

// Our own part holding every sheet's command buttons exactly (sheet name -> buttons).
inline constexpr const char* kButtonsPart = "scorvane/buttons.xml";
std::map<std::string, std::vector<engine::CommandButton>> read_buttons_part(ZipReader& zip);
std::string write_buttons_part(
    const std::vector<std::pair<std::string, std::vector<engine::CommandButton>>>& sheets);

}  // namespace fileio
