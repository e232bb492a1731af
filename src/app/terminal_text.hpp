#pragma once
// Text on its way to the terminal with every control character shown escaped (ESC as
// "\x1B", the C1 controls as "\u009B"), so that a name from a file or from input can
// neither move the cursor, clear the screen nor retitle the window. Line breaks and
// tabs pass, and so do the two underline switches the menus print themselves.

#include <iosfwd>
#include <streambuf>
#include <string>

namespace app {

class TerminalTextBuf : public std::streambuf {
 public:
  explicit TerminalTextBuf(std::streambuf* to) : to_(to) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void put(unsigned char c);
  void emit(const std::string& s);
  void emit_escaped(unsigned code, bool c1);
  void release_pending();
  std::streambuf* to_;
  std::string pending_;  // an escape sequence or a UTF-8 lead byte not yet decided
};

// std::cout and std::cerr through TerminalTextBuf while it lives.
class TerminalTextGuard {
 public:
  TerminalTextGuard();
  ~TerminalTextGuard();
  TerminalTextGuard(const TerminalTextGuard&) = delete;
  TerminalTextGuard& operator=(const TerminalTextGuard&) = delete;

 private:
  std::streambuf* out_;
  std::streambuf* err_;
  TerminalTextBuf out_filter_, err_filter_;
};

}  // namespace app
