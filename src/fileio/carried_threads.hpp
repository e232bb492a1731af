#pragma once
// Threaded comments (the discussions newer spreadsheet programs attach to a cell,
// each with a note that stands for it in older ones): read as their part holds them,
// written at the cells their notes now have.

#include <optional>
#include <string>

#include "engine/sheet.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// The comments of the part; nullopt when it does not parse or relates to other parts.
std::optional<engine::ThreadedComments> read_threaded_comments(ZipReader& zip,
                                                               const std::string& part);

// Whether every thread of the sheet has its note (they are written where their notes
// are: a thread without one would go unasked).
bool threads_have_notes(const engine::Sheet& s);

struct ThreadsXml {
  std::string part;  // "" when the sheet has none to write
  std::string xml;
};
// The sheet's threads whose notes it still has, each at its note's cell, in the part of
// sheet number `sheet_number`.
ThreadsXml threaded_comments_xml(const engine::Sheet& s, std::size_t sheet_number);
// Writes them and links them to the sheet part.
void insert_threaded_comments(ZipWriter& zip, const std::string& sheet_part, std::string& types,
                              const ThreadsXml& threads);

}  // namespace fileio
