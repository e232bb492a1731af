#pragma once
// Report file names built from user text (unit, exam, class names).

#include <string>
#include <string_view>

namespace reports {

// `text` made safe as part of one file-name component: path separators, the
// characters a file system refuses and control characters become "_"; leading and
// trailing spaces and dots, which some systems drop, become "_" too.
std::string file_name_piece(std::string_view text);

}  // namespace reports
