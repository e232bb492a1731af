#pragma once
// Installation settings: the system's defaults, then the settings file, then the
// environment, then command-line options, each overriding the one before.

#include <map>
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

// Where each setting that is not the default came from ("设置文件 … 第 2 行",
// "环境变量 SCORVANE_SCOPE", "--scope"), by its name in the settings file.
using SettingOrigins = std::map<std::string, std::string>;

// Throws std::runtime_error with a message for the user on a bad value or a named
// settings file that cannot be read. The password never appears in a message.
host::Settings load_installation(const InstallationOptions& options,
                                 SettingOrigins* origins = nullptr);

// The settings file these options read: --settings, $SCORVANE_SETTINGS or the default.
std::string settings_file_for(const InstallationOptions& options);

// Sets `name = value` in the settings file (created with its folder when missing;
// other lines kept; replaced whole, never half-written). std::runtime_error with a
// message for the user on an unknown name, a bad value or a file that cannot be written.
void store_setting(const std::string& file, const std::string& name, const std::string& value);

// The installation settings as the user sets them: each name, its value (the
// password hidden) and where it comes from, one line each.
std::string describe_installation(const host::Settings& s, const SettingOrigins& origins);

// One line for the start of `menu` and `shell`: the scope word in use, where it
// comes from and how to change it once.
std::string scope_line(const host::Settings& s, const SettingOrigins& origins);

// The text for --help: where settings come from.
std::string installation_help();

}  // namespace app
