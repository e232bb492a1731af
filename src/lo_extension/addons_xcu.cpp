// Writes the extension's Addons.xcu: the two menus of the start-up, with their
// captions, submenus, separators and accelerators, each item dispatching its
// OnAction macro through the "vnd.scorvane:" protocol.
#include <fstream>
#include <iostream>
#include <string>

#include "fileio/xml_escape.hpp"
#include "startup/menu_layout.hpp"

namespace {

// "分析报表(&B)" -> "分析报表(~B)": the menu's accelerator in this host's notation.
std::string accelerator(const std::string& caption) {
  std::string out;
  for (char c : caption) out += c == '&' ? '~' : c;
  return out;
}

std::string prop(const std::string& name, const std::string& value) {
  return "<prop oor:name=\"" + name + "\" oor:type=\"xs:string\"><value>" +
         fileio::xml_escape(value) + "</value></prop>";
}

void write_items(std::ostream& out, const std::vector<startup::MenuEntry>& items) {
  int n = 0;
  auto node_name = [&n] {
    char buf[16];
    std::snprintf(buf, sizeof buf, "m%03d", ++n);
    return std::string(buf);
  };
  bool first = true;
  for (const auto& e : items) {
    if (e.begin_group && !first)
      out << "<node oor:name=\"" << node_name() << "\" oor:op=\"replace\">"
          << prop("URL", "private:separator") << "</node>\n";
    first = false;
    out << "<node oor:name=\"" << node_name() << "\" oor:op=\"replace\">"
        << prop("Title", accelerator(e.caption))
        << prop("Context", "com.sun.star.sheet.SpreadsheetDocument");
    if (e.items.empty()) {
      out << prop("URL", "vnd.scorvane:" + e.on_action) << prop("Target", "_self");
    } else {
      out << prop("URL", "") << "<node oor:name=\"Submenu\">\n";
      write_items(out, e.items);
      out << "</node>";
    }
    out << "</node>\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: scorvane_addons_xcu OUT.xcu\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:component-data oor:name=\"Addons\" oor:package=\"org.openoffice.Office\" "
         "xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
         "<node oor:name=\"AddonUI\"><node oor:name=\"OfficeMenuBar\">\n";
  int n = 0;
  for (const auto& menu : startup::menus()) {
    out << "<node oor:name=\"org.scorvane.menu" << ++n << "\" oor:op=\"replace\">"
        << prop("Title", accelerator(menu.caption))
        << prop("Context", "com.sun.star.sheet.SpreadsheetDocument")
        << "<node oor:name=\"Submenu\">\n";
    write_items(out, menu.items);
    out << "</node></node>\n";
  }
  out << "</node></node>\n</oor:component-data>\n";
  return out ? 0 : 1;
}
