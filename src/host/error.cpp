#include "host/error.hpp"

#include "cell_text/quote_input.hpp"

namespace host {

// The same rule as the engine's own messages, so both quote a value alike.
std::string quote_input(std::string_view text, std::size_t max_chars) {
  return cell_text::quote_input(text, max_chars);
}

}  // namespace host
