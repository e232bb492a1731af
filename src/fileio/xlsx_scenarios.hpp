#pragma once
// A sheet's what-if scenarios (<scenarios>): read into the model, written back in
// their place in the sheet part.

#include <string>
#include <string_view>

#include "engine/sheet.hpp"
#include "fileio/xml_sax.hpp"

namespace fileio {

class ScenariosReader {
 public:
  explicit ScenariosReader(engine::Scenarios& out) : out_(out) {}
  // True when the element was the reader's.
  bool start(std::string_view name, const XmlAttrs& a);
  bool end(std::string_view name);

 private:
  engine::Scenarios& out_;
  bool in_ = false;
};

// The <scenarios> element of the sheet, "" when it has none.
std::string scenarios_xml(const engine::Scenarios& s);
// Puts it where the sheet part's order wants it; false when the part has no place.
bool insert_scenarios(std::string& sheet_xml, const std::string& scenarios);

}  // namespace fileio
