#pragma once
// The cells an external link part cached of the workbook it links to: the sheets its
// <sheetNames> lists, the values its <sheetDataSet> holds for each, and the names its
// <definedNames> give.

#include <string>

#include "engine/external_book.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// Throws FormatError when the part is not well-formed; cells it cannot read are left out
// (formulas naming them show #REF!, as for a link with nothing cached).
engine::ExternalBook read_external_book(ZipReader& zip, const std::string& part);

}  // namespace fileio
