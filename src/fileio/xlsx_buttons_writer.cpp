#include "fileio/xlsx_buttons_writer.hpp"

#include <algorithm>

#include "engine/text_width.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/xlsx_patch.hpp"
#include "fileio/xml_escape.hpp"

namespace fileio {

namespace {

constexpr const char* kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kX14Ns = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr const char* kCtrlPropType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/ctrlProp";
constexpr const char* kCtrlPropContent = "application/vnd.ms-excel.controlproperties+xml";

std::string rels_part_of(const std::string& part) {
  auto slash = part.rfind('/');
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

}  // namespace

// The target of the sheet's VML relationship, as a package part name.
std::string vml_part(const std::string& rels_xml, const std::string& sheet_part) {
  for (std::size_t at = rels_xml.find("<Relationship "); at != std::string::npos;
       at = rels_xml.find("<Relationship ", at + 1)) {
    std::size_t end = rels_xml.find('>', at);
    std::string rel = rels_xml.substr(at, end - at);
    if (rel.find("/vmlDrawing\"") == std::string::npos) continue;
    auto t = rel.find("Target=\"");
    if (t == std::string::npos) continue;
    std::string target = rel.substr(t + 8, rel.find('"', t + 8) - t - 8);
    std::string folder = sheet_part.substr(0, sheet_part.rfind('/'));
    while (target.rfind("../", 0) == 0) {
      target.erase(0, 3);
      folder = folder.substr(0, folder.rfind('/'));
    }
    return folder + "/" + target;
  }
  return {};
}

void insert_buttons(lxw_worksheet* ws, const engine::Sheet& s) {
  if (s.buttons.empty()) return;
  auto col = static_cast<lxw_col_t>(s.used_range().right + 1);  // one column clear of the data
  lxw_row_t row = 1;
  for (const engine::CommandButton& b : s.buttons) {
    lxw_button_options opt{};
    // Escaped as every text the writer emits (the library escapes only the markup).
    std::string caption = ooxml_text(b.caption), macro = ooxml_text(b.macro),
                name = ooxml_text(b.name, true);
    opt.caption = caption.data();
    opt.macro = macro.empty() ? nullptr : macro.data();
    opt.description = name.data();
    // Wide enough for the caption in the standard font (about 7 pixels a unit).
    double units = engine::display_units(b.caption);
    opt.width = static_cast<std::uint16_t>(std::clamp(units * 7 + 24, 64.0, 600.0));
    opt.height = 26;
    if (worksheet_insert_button(ws, row, col, &opt) != LXW_NO_ERROR)
      throw SaveError("无法写入命令按钮“" + b.name + "”");
    row += 3;
  }
}

void patch_buttons(ZipWriter& zip, const std::string& sheet_part, std::string& sheet,
                   std::string& types, const std::vector<engine::CommandButton>& buttons,
                   int& next_control) {
  if (buttons.empty()) return;
  std::string rels_part = rels_part_of(sheet_part);
  std::string rels = zip.read(rels_part);
  std::string vml_name = vml_part(rels, sheet_part);
  if (vml_name.empty() || !zip.has(vml_name)) throw SaveError("无法写入命令按钮");
  std::string vml = zip.read(vml_name);

  // The button shapes in order: their ids, and the hidden ones marked hidden.
  std::vector<std::string> ids;
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = vml.find("<v:shape "); at != std::string::npos;
       at = vml.find("<v:shape ", at + 1)) {
    std::size_t end = vml.find("</v:shape>", at);
    if (end == std::string::npos) break;
    if (vml.find("ObjectType=\"Button\"", at) > end) continue;
    std::size_t i = ids.size();
    if (i >= buttons.size()) break;
    std::string shape = vml.substr(at, end - at);
    std::size_t id_at = shape.find(" id=\"");
    if (id_at == std::string::npos) throw SaveError("无法写入命令按钮");
    std::string id = shape.substr(id_at + 5, shape.find('"', id_at + 5) - id_at - 5);
    ids.push_back(id.substr(id.rfind('s') + 1));
    if (!buttons[i].visible) {
      std::size_t style = shape.find("style=\"");
      if (style != std::string::npos) shape.insert(style + 7, "visibility:hidden;");
    }
    if (buttons[i].macro.empty()) {
      // The library makes up a macro name for a button without one.
      std::size_t m = shape.find("<x:FmlaMacro>");
      std::size_t m_end = shape.find("</x:FmlaMacro>");
      if (m != std::string::npos && m_end != std::string::npos) shape.erase(m, m_end + 14 - m);
    }
    out.append(vml, done, at - done);
    out += shape;
    done = end;
  }
  out.append(vml, done, std::string::npos);
  zip.put(vml_name, std::move(out));
  if (ids.size() != buttons.size()) throw SaveError("无法写入命令按钮");

  // The controls list gives each shape its name, which the shape alone cannot carry.
  std::string controls = "<mc:AlternateContent><mc:Choice Requires=\"x14\"><controls>";
  std::string new_rels;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    int n = ++next_control;
    std::string rid = "rIdCtrl" + std::to_string(n);
    std::string part = "xl/ctrlProps/ctrlProp" + std::to_string(n) + ".xml";
    zip.put(
        part,
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<formControlPr xmlns=\"" +
            std::string(kX14Ns) + "\" objectType=\"Button\" lockText=\"1\"/>");
    add_content_type(types, "/" + part, kCtrlPropContent);
    new_rels += "<Relationship Id=\"" + rid + "\" Type=\"" + kCtrlPropType +
                "\" Target=\"../ctrlProps/ctrlProp" + std::to_string(n) + ".xml\"/>";
    controls += "<mc:AlternateContent><mc:Choice Requires=\"x14\"><control shapeId=\"" + ids[i] +
                "\" r:id=\"" + rid + "\" name=\"" + xml_escape(buttons[i].name) +
                "\"/></mc:Choice></mc:AlternateContent>";
  }
  controls += "</controls></mc:Choice></mc:AlternateContent>";
  auto close = rels.rfind("</Relationships>");
  if (close == std::string::npos) throw SaveError("无法写入命令按钮");
  rels.insert(close, new_rels);
  zip.put(rels_part, std::move(rels));

  auto root = sheet.find("<worksheet ");
  auto at =
      std::min({sheet.find("<webPublishItems"), sheet.find("<tableParts"), sheet_tail(sheet)});
  if (root == std::string::npos || at == std::string::npos) throw SaveError("无法写入命令按钮");
  sheet.insert(at, controls);
  sheet.insert(root + 11, std::string("xmlns:mc=\"") + kMcNs + "\" xmlns:x14=\"" + kX14Ns + "\" ");
}

}  // namespace fileio
