#pragma once
// `scorvane demo DIR`: a complete assistant workbook for a plausible school written
// into DIR, and every report run on it.

#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

#include "template/demo_school.hpp"

namespace app {

struct DemoCommandOptions {
  std::string dir;
  tmpl::DemoOptions school;
};

// Tells the user on `out` where the workbook and the report folder are and what the
// folder holds; problems go to `err`. Returns the process exit code.
int demo_command(const DemoCommandOptions& options, std::ostream& out, std::ostream& err);

// Adds the `demo` subcommand to the command line; its options land in `options`.
CLI::App* add_demo_subcommand(CLI::App& cli, DemoCommandOptions& options);

}  // namespace app
