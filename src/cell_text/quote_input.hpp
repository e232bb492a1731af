#pragma once
// User text quoted in a message, shared by the engine's messages and the host's.

#include <cstddef>
#include <string>
#include <string_view>

namespace cell_text {

// At most `max_chars` characters, the rest shown as "…", never cut inside a
// character; a whole 4 MB value is never echoed.
inline std::string quote_input(std::string_view text, std::size_t max_chars = 100) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == max_chars) return std::string(text.substr(0, i)) + "…";
  }
  return std::string(text);
}

}  // namespace cell_text
