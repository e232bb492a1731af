#pragma once
// Slicers and timelines, carried as the file's parts: a sheet's slicer (timeline)
// parts, listed in its extension list and shown by its drawing, and the workbook's
// caches they filter through, which name pivot tables by sheet number and tables by
// id. The save numbers sheets and tables anew, so those numbers are written as the
// save has them; a slicer whose pivot tables or table are gone goes with its cache.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/workbook.hpp"
#include "fileio/package.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// A sheet's slicer or timeline part, the target of `r`. Throws FormatError when it
// does not parse.
engine::CarriedSlicers read_slicers(ZipReader& zip, const Relationship& r);
// The <ext> elements of a worksheet part's own extension list that list slicers or
// timelines.
std::vector<std::string> read_slicer_lists(const std::string& sheet_xml);
// The workbook's slicer and timeline caches. `tabs` maps the file's sheet numbers
// (sheetId) to the sheets read; the tables are read already. A cache that does not
// parse or whose pivot tables or table are not here is left out and `lost` set.
std::vector<engine::SlicerCache> read_slicer_caches(ZipReader& zip,
                                                    const std::vector<Relationship>& wb_rels,
                                                    const std::map<long, engine::SheetId>& tabs,
                                                    const engine::Workbook& wb, bool& lost);

struct SlicersXml {
  struct Link {
    std::string part;  // the part holding the relationship
    std::string id, type, target;
  };
  std::vector<engine::CarriedPart> parts;              // ready to store, with content types
  std::vector<Link> links;                             // the sheets' and the workbook's
  std::map<std::size_t, std::string> lists;            // sheet number -> its <ext> elements
  std::map<std::size_t, std::set<std::string>> shown;  // sheet number -> slicers written
  std::string workbook_list;                           // the workbook's <ext> elements
  std::set<std::string> dropped_caches;                // names of the caches not written
};
// The slicers and caches of `wb` as this save writes them.
SlicersXml slicers_xml(const engine::Workbook& wb);
// The drawing without the frames of slicers and timelines not among `shown`; nullopt
// when it has no such frame.
std::optional<engine::Drawing> without_lost_slicers(const engine::Drawing& d,
                                                    const std::set<std::string>& shown);
// `workbook_xml` and `types` are the workbook and content types parts (the caller
// stores both).
void insert_slicers(ZipWriter& zip, std::string& workbook_xml, std::string& types,
                    const SlicersXml& slicers);

}  // namespace fileio
