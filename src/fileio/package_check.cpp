#include "fileio/package_check.hpp"

#include <algorithm>
#include <functional>

#include "fileio/safe_save.hpp"
#include "fileio/xml_sax.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

namespace {

bool is_xml_part(const std::string& name) {
  for (const char* ext : {".xml", ".rels", ".vml"}) {
    std::string_view e(ext);
    if (name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return true;
  }
  return false;
}

// Opens the package and parses the XML parts `wanted` names; throws SaveError.
void check_parts(const std::string& path, const std::function<bool(const std::string&)>& wanted) {
  try {
    // The caps are those of reading: a file written here must open here.
    auto zip = ZipReader::open_file(path);
    if (!zip->has("[Content_Types].xml")) throw FormatError("缺少 [Content_Types].xml");
    for (const std::string& name : zip->names()) {
      if (!is_xml_part(name) || !wanted(name)) continue;
      check_part_parses(*zip, name);
    }
  } catch (const FormatError& e) {
    throw SaveError(std::string("写出的文件未通过完整性检查（") + e.what() + "），原文件保持不变");
  }
}

}  // namespace

void check_package(const std::string& path) {
  check_parts(path, [](const std::string&) { return true; });
}

void check_amended_package(const std::string& path, const std::vector<std::string>& amended) {
  check_parts(path, [&](const std::string& name) {
    return std::find(amended.begin(), amended.end(), name) != amended.end();
  });
}

}  // namespace fileio
