#pragma once
// Parts of a package a file brought that the engine keeps as they are.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/address.hpp"
#include "engine/external_book.hpp"

namespace engine {

// A part of the package kept byte for byte.
struct CarriedPart {
  std::string name;          // the part's name in the file it came from, without a leading '/'
  std::string content_type;  // empty for relationship parts
  std::string data;
};

// The workbook's parts beside its sheets that are kept as the file held them:
// external links (in the order formulas number them), data connections, custom XML;
// the package's custom document properties, thumbnail and add-in task panes; the
// entries of the workbook's and the styles' extension lists the model does not hold.
struct WorkbookParts {
  struct Link {
    std::string id;    // the workbook's (the package's) relationship id
    std::string type;  // the relationship type's last segment ("externalLink", ...)
    std::string target;
  };
  std::vector<Link> links;
  std::vector<std::string> external_references;  // relationship ids, in the file's order
  // The cached cells of each external reference's workbook, in the same order ("[1]" is
  // the first); a link whose part names no cells has an empty book.
  std::vector<ExternalBook> external_books;
  std::vector<Link> package_links;  // relationships of the package itself
  std::vector<CarriedPart> parts;   // the linked parts and all they relate to
  // <ext> elements as written, with the namespace declarations they need.
  std::vector<std::string> workbook_extensions, styles_extensions;
  // The file's theme part as written (charts and theme fonts take their look from
  // it); empty: the writer's default theme.
  std::string theme;
  bool empty() const {
    return links.empty() && package_links.empty() && workbook_extensions.empty() &&
           styles_extensions.empty() && theme.empty();
  }
};

// A sheet's threaded comments as the file held them. Each thread has a note standing
// for it (the note's author is "tc=" and the thread's id), which the engine keeps and
// moves: a thread is written at its note's cell, and goes when its note goes.
struct ThreadedComments {
  struct Entry {
    std::string xml;         // the <threadedComment> element
    std::string id, parent;  // its id; the id of the comment it answers, empty for none
  };
  std::string part;        // its part name in the file it came from
  std::string head, tail;  // the part around its comments
  std::vector<Entry> comments;
  bool empty() const { return comments.empty(); }
};

// A pivot table's cache: its definition (the source range and the fields) and records
// as the file held them; the source range follows the cells of its sheet.
struct PivotCache {
  std::string id;                   // the cache's number in the workbook's list
  std::string part;                 // the definition's part name
  std::string xml;                  // the definition
  SheetId source_sheet = kNoSheet;  // kNoSheet: no range of a sheet (a name, a connection)
  Rect source;
  std::vector<CarriedPart> parts;  // what the definition relates to (its records)
};

// A pivot table on a sheet, drawing on one of the workbook's caches.
struct CarriedPivotTable {
  std::string part;        // its part name in the file it came from
  std::string xml;         // the pivot table part
  std::string cache_part;  // the definition it draws on
  Rect location;           // the cells it fills
};

// A slicer's or a timeline's cache, a part of the workbook: what it filters (pivot
// tables by sheet and name, or a table), so that the file's numbers for them can be
// written as the save numbers sheets and tables.
struct SlicerCache {
  std::string type;          // "slicerCache" or "timelineCache" (the relationship's type)
  std::string part;          // its part name in the file it came from
  std::string content_type;  // as the file declared it
  std::string xml;
  std::string name;  // the cache's name, which the slicers name and a defined name holds
  std::vector<std::pair<SheetId, std::string>> pivot_tables;  // (sheet, pivot table name)
  SheetId table_sheet = kNoSheet;  // a table's slicer: the table's sheet and name
  std::string table_name;
  std::vector<CarriedPart> parts;  // what the cache relates to (rarely anything)
};

// A sheet's part of slicers or timelines: the boxes the sheet's drawing shows, each
// naming its cache.
struct CarriedSlicers {
  std::string type;  // "slicer" or "timeline" (the relationship's type)
  std::string part;  // its part name in the file it came from
  std::string content_type;
  std::string xml;
  std::string rid;                  // its relationship id, as the sheet's extension list names it
  std::vector<std::string> caches;  // the caches its members name
};

}  // namespace engine
