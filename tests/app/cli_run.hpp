#pragma once
// Running the real command-line program and shell command lines from the tests, and
// reading back the bytes of a file they wrote.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace cli_run {

struct Result {
  int code;
  std::string out;
};

// What a shell command line wrote (give it 2>&1 for its errors too) and its exit code.
inline Result run_shell(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return {WEXITSTATUS(status), out};
}

// The program, run from / with no settings file and no home folder.
inline std::string tool() {
  return "cd / && SCORVANE_SETTINGS= HOME=/nonexistent " + std::string(SCORVANE_BINARY_DIR) +
         "/scorvane ";
}

// The program with `args`; stdin is not a terminal here.
inline Result scorvane(const std::string& args) {
  return run_shell(tool() + args + " 2>&1 </dev/null");
}

// An interactive session on `book` fed the lines `typed` (printf escapes: "L2\\nq\\n").
inline Result shell_session(const std::string& book, const std::string& typed) {
  return run_shell("printf '" + typed + "' | HOME=/nonexistent " +
                   std::string(SCORVANE_BINARY_DIR) + "/scorvane shell " + book + " 2>&1");
}

inline std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace cli_run
