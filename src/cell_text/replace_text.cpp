#include "cell_text/replace_text.hpp"

namespace cell_text {

namespace {

std::string fold_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<std::string> replace_text(const std::string& text, std::string_view what,
                                        std::string_view repl, bool whole, bool match_case) {
  std::string hay = match_case ? text : fold_ascii(text);
  std::string needle = match_case ? std::string(what) : fold_ascii(what);
  if (needle.empty()) return std::nullopt;
  if (whole) {
    if (hay != needle) return std::nullopt;
    return std::string(repl);
  }
  std::string out;
  std::size_t pos = 0, found;
  bool any = false;
  while ((found = hay.find(needle, pos)) != std::string::npos) {
    out.append(text, pos, found - pos);
    out.append(repl);
    pos = found + needle.size();
    any = true;
  }
  if (!any) return std::nullopt;
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace cell_text
