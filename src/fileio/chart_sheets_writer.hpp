#pragma once
// Chart sheets a file brought, written back among the worksheets the library wrote:
// their parts, their entries in the workbook part in their places, and the
// workbook's sheet indexes (local names, the active tab) counted with them.

#include <string>
#include <vector>

#include "engine/workbook.hpp"
#include "fileio/carried_drawing_writer.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

struct ChartSheetXml {
  std::string name;      // unique among the sheets written
  std::string state;     // "", "hidden", "veryHidden"
  std::size_t position;  // the worksheets before it in the file written
  std::string xml;
  CarriedDrawingXml drawing;
  const std::vector<engine::DefinedName>* names = nullptr;  // local to it
};

std::vector<ChartSheetXml> chart_sheets_xml(const engine::Workbook& wb);

// `workbook_xml` and `types` are the workbook and content types parts (the caller
// stores both).
void insert_chart_sheets(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                         const std::vector<ChartSheetXml>& sheets);

}  // namespace fileio
