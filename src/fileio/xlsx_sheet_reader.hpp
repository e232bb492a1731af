#pragma once
// One worksheet part, streamed straight into an engine sheet.

#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/formula/shapes.hpp"
#include "engine/sheet.hpp"
#include "fileio/xlsx_styles_reader.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct SheetInput {
  engine::Sheet& sheet;
  const std::vector<engine::TextId>& shared_strings;  // the file's table, interned
  // Ready once shared_strings is whole (invalid: it is whole already). Read on another
  // thread meanwhile, it is waited for where the sheet's cells begin.
  const std::shared_future<void>& strings_read;
  const StylesTable& styles;
  const engine::formula::SheetNames& names;
  engine::formula::ShapeTable& shapes;            // the workbook's formulas, one tree per shape
  const std::set<std::uint32_t>& dynamic_arrays;  // the `cm` values of dynamic arrays
  bool cut_rows = false;                          // a large part's rows may be parsed in pieces
};

// What the sheet part refers to elsewhere, and what the caller applies last.
struct SheetParts {
  std::string legacy_drawing_rid;  // comments' and form controls' VML
  std::string drawing_rid;         // pictures, charts, shapes
  std::string background_rid;
  std::vector<std::string> table_rids;
  std::vector<std::pair<std::string, std::string>> controls;  // (VML shape id, name) in order
  // (index into the sheet's hyperlinks, relationship id of its external target)
  std::vector<std::pair<std::size_t, std::string>> hyperlink_rids;
  bool tab_selected = false;
  // Its bytes name embedded objects or controls somewhere: only then is the part searched
  // for them (see carried_controls.hpp).
  bool may_list_objects = false;
  engine::Protection protection;
  bool modern_password = false;    // protected by a hash the engine cannot check
  bool ole_objects = false;        // it lists embedded objects
  bool verbatim_formulas = false;  // formulas the engine cannot read, kept as written
  int unparsed_formulas = 0;
  std::string first_unparsed;       // cell of the first formula the engine could not read
  std::vector<std::string> unkept;  // features of this sheet the engine does not keep
  // uris of the entries of its extension list the model does not read, in order: the
  // caller takes them from the part as written.
  std::vector<std::string> carried_extensions;
  std::vector<std::string> carried_elements;  // local names of children kept as written
  // Damage repaired while reading, as other programs repair it.
  int clamped_rows = 0;          // row heights past the 409 points a row can have
  int row_zero_cells = 0;        // cells in row 0, dropped
  int bad_string_cells = 0;      // shared-string indexes past the table, read as blank
  std::string first_bad_string;  // the first such cell
};

SheetParts read_sheet(ZipReader& zip, const std::string& part, SheetInput& in);

// Splits "&Lleft&Ccentre&Rright" into its three sections (text before any section
// code belongs to the centre).
void split_header_footer(const std::string& text, std::string& left, std::string& center,
                         std::string& right);
// Column width as the file stores it (with padding) -> width in characters.
double width_from_file(double file_width);

}  // namespace fileio
