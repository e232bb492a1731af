#pragma once
// Parts of a package a file brought that the engine keeps as they are.

#include <string>
#include <vector>

namespace engine {

// A part of the package kept byte for byte.
struct CarriedPart {
  std::string name;          // the part's name in the file it came from, without a leading '/'
  std::string content_type;  // empty for relationship parts
  std::string data;
};

// The workbook's parts beside its sheets that are kept as the file held them:
// external links (in the order formulas number them), data connections, custom XML.
struct WorkbookParts {
  struct Link {
    std::string id;    // the workbook's relationship id
    std::string type;  // the relationship type's last segment ("externalLink", ...)
    std::string target;
  };
  std::vector<Link> links;
  std::vector<std::string> external_references;  // relationship ids, in the file's order
  std::vector<CarriedPart> parts;                // the linked parts and all they relate to
  bool empty() const { return links.empty(); }
};

}  // namespace engine
