#pragma once
// A failure of the host: it ends the command and reaches the caller as an
// automation error carrying the host's description.

#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// User text quoted in a message: at most `max_chars` characters, the rest shown as
// "…", never cut inside a character; a whole 4 MB value is never echoed.
std::string quote_input(std::string_view text, std::size_t max_chars = 100);

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace host
