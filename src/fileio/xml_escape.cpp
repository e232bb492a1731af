#include "fileio/xml_escape.hpp"

#include <cstdio>

namespace fileio {

std::string xml_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char ch : s) {
    auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      default:
        if (u < 0x20) {
          char buf[10];
          std::snprintf(buf, sizeof buf, "_x%04X_", u);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

}  // namespace fileio
