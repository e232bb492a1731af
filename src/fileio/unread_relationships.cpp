#include "fileio/unread_relationships.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "engine/address.hpp"

namespace fileio {

namespace {

std::vector<std::string> unread(const std::vector<Relationship>& rels,
                                std::initializer_list<std::string_view> read) {
  std::vector<std::string> out;
  for (const Relationship& r : rels) {
    if (r.external || std::find(read.begin(), read.end(), r.type) != read.end()) continue;
    out.push_back(r.type == "revisionHeaders" || r.type == "usernames"
                      ? "修订记录"
                      : fmt::format("其他部件“{}”", engine::quote_input(r.target)));
  }
  return out;
}

}  // namespace

std::vector<std::string> unread_sheet_relationships(const std::vector<Relationship>& rels) {
  return unread(rels, {
                          "comments",
                          "threadedComment",
                          "vmlDrawing",
                          "drawing",
                          "image",
                          "table",
                          "hyperlink",
                          "pivotTable",
                          "oleObject",
                          "package",
                          "ctrlProp",
                          // Told of by the elements that name them.
                          "customProperty",
                          "slicer",
                          "timeline",
                          // A printer driver's private settings: the page set-up itself
                          // is kept, and these mean nothing to another printer.
                          "printerSettings",
                      });
}

std::vector<std::string> unread_workbook_relationships(const std::vector<Relationship>& rels) {
  return unread(rels, {
                          "worksheet",
                          "chartsheet",
                          "dialogsheet",
                          "xlMacrosheet",
                          "xlIntlMacrosheet",
                          "theme",
                          "styles",
                          "sharedStrings",
                          "vbaProject",
                          "customXml",
                          "externalLink",
                          "connections",
                          "person",
                          "pivotCacheDefinition",
                          "slicerCache",
                          "timelineCache",
                          // Dynamic arrays' metadata, told of with their formulas.
                          "sheetMetadata",
                          // The order the last program computed the cells in: it names
                          // cells that may be gone, and all are computed on opening.
                          "calcChain",
                      });
}

}  // namespace fileio
