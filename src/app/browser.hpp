#pragma once
// Opening a web address in the user's browser.

#include <string>

namespace app {

// True for an http or https address without spaces or control characters.
bool is_web_address(const std::string& address);

// Hands the address to xdg-open as its one argument (never through a shell).
// Returns an empty text on success, otherwise why it could not be opened.
std::string open_in_browser(const std::string& address);

}  // namespace app
