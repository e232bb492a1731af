#pragma once
// Installation settings: the system's defaults, then the settings file, then the
// environment, then command-line options, each overriding the one before.

#include <optional>
#include <string>

#include "host/ports.hpp"

namespace app {

struct InstallationOptions {
  std::optional<std::string> settings_file;  // --settings
  std::optional<std::string> scope;          // --scope
  std::optional<std::string> seed;           // --seed
  std::optional<std::string> print_command;  // --print-command
  std::optional<std::string> save_threads;   // --save-threads
};

// The settings file used when none is named: $XDG_CONFIG_HOME/scorvane/settings.ini
// or ~/.config/scorvane/settings.ini.
std::string default_settings_file();

// Throws std::runtime_error with a message for the user on a bad value or a named
// settings file that cannot be read. The password never appears in a message.
host::Settings load_installation(const InstallationOptions& options);

// The text for --help: where settings come from.
std::string installation_help();

}  // namespace app
