#pragma once
// A failure of the host: it ends the command and reaches the caller as an
// automation error carrying the host's description.

#include <stdexcept>
#include <string>

namespace host {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace host
