#pragma once
// Comments' rich text: the writing library writes a comment as one plain run, so the
// runs of fonts a comment was read with are put into its comments part afterwards.

#include <map>
#include <string>
#include <vector>

#include "engine/sheet_parts.hpp"
#include "fileio/zip_archive.hpp"

namespace fileio {

// The <text> children of a comment in these runs.
std::string comment_runs_xml(const std::vector<engine::CommentRun>& runs);
// Replaces the text of the comments of a sheet part (by A1 reference) with `texts`;
// false when the sheet has no comments part to hold them.
bool patch_comment_texts(ZipWriter& zip, const std::string& sheet_part,
                         const std::map<std::string, std::string>& texts);

}  // namespace fileio
