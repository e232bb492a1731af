#pragma once
// The command-line parser in Chinese: help labels, and its error messages put in
// this program's words.

#include <optional>
#include <string>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace app {

// Call on the top-level parser before any subcommand or option is added: help flag,
// labels and groups are inherited from it.
void localize_parser(CLI::App& root);

// After every subcommand is added: their group heading, and the Chinese failure text.
void finish_parser(CLI::App& root);

// The parser's failure as the user reads it, ending with where to find the usage.
std::string parse_failure_text(const CLI::App& root, const CLI::Error& e);

// When the first word is meant as a subcommand but names none: the message, with
// the closest subcommand names. nullopt when it is a subcommand or an option.
std::optional<std::string> unknown_subcommand(const CLI::App& root, int argc, char** argv);

}  // namespace app
