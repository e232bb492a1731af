#pragma once
// The scorvane command line: new, run, set, menu, shell, classes.

namespace app {

int run_cli(int argc, char** argv);

}  // namespace app
