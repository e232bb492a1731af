#pragma once
// Find and replace inside one cell's text, as the platform's Replace does it on either
// host.

#include <optional>
#include <string>
#include <string_view>

namespace cell_text {

// Every occurrence of `what` replaced by `repl` (with `whole`, only a text that is all
// of `what`); nullopt when nothing matched. Letter case counts unless `match_case` is
// off (ASCII letters).
std::optional<std::string> replace_text(const std::string& text, std::string_view what,
                                        std::string_view repl, bool whole, bool match_case);

}  // namespace cell_text
