#include "fileio/xlsx_view_writer.hpp"

#include <charconv>

namespace fileio {

namespace {

std::string number(double x) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string sheet_view_panes_xml(const engine::Sheet& s) {
  const engine::SheetView& v = s.view;
  if (v.pane == engine::PaneState::None) return {};
  std::string xml = "<pane";
  if (v.x_split > 0) xml += " xSplit=\"" + number(v.x_split) + "\"";
  if (v.y_split > 0) xml += " ySplit=\"" + number(v.y_split) + "\"";
  xml += " topLeftCell=\"" + engine::a1_name(v.top_left.row, v.top_left.col) + "\"";
  xml += " activePane=\"" + v.active_pane + "\"";
  xml += v.pane == engine::PaneState::Frozen ? " state=\"frozen\"/>" : " state=\"split\"/>";
  xml += "<selection";
  if (v.active_pane != "topLeft") xml += " pane=\"" + v.active_pane + "\"";
  xml += " activeCell=\"" + engine::a1_name(s.active_cell.row, s.active_cell.col) + "\" sqref=\"" +
         engine::a1_name(s.selection) + "\"/>";
  return xml;
}

}  // namespace fileio
