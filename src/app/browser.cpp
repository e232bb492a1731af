#include "app/browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace app {

namespace {
bool starts_with_ignoring_case(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

bool is_web_address(const std::string& address) {
  bool scheme = starts_with_ignoring_case(address, "http://") ||
                starts_with_ignoring_case(address, "https://");
  if (!scheme || address.find("://") + 3 >= address.size()) return false;
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

std::string open_in_browser(const std::string& address) {
  if (!is_web_address(address)) return "不是 http 或 https 网址";
  std::string program = "xdg-open";
  std::string arg = address;
  std::vector<char*> argv{program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return "找不到 xdg-open";
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xdg-open 未能打开";
  return "";
}

}  // namespace app
