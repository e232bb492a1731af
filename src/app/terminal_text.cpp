#include "app/terminal_text.hpp"

#include <cstdio>
#include <iostream>
#include <string_view>

namespace app {

namespace {

// The only sequences of our own: underline on and off (menu accelerators).
constexpr std::string_view kOwnSequences[] = {"\x1b[4m", "\x1b[0m"};

}  // namespace

void TerminalTextBuf::emit(const std::string& s) {
  to_->sputn(s.data(), static_cast<std::streamsize>(s.size()));
}

void TerminalTextBuf::emit_escaped(unsigned code, bool c1) {
  char buf[16];
  std::snprintf(buf, sizeof buf, c1 ? "\\u%04X" : "\\x%02X", code);
  emit(buf);
}

void TerminalTextBuf::put(unsigned char c) {
  if (!pending_.empty() && pending_[0] == '\x1b') {
    pending_.push_back(static_cast<char>(c));
    for (std::string_view own : kOwnSequences) {
      if (pending_ == own) {
        emit(pending_);
        pending_.clear();
        return;
      }
      if (own.substr(0, pending_.size()) == pending_) return;  // may still become one
    }
    // Not ours: the escape is shown, what followed it goes on as text.
    std::string rest = pending_.substr(1);
    pending_.clear();
    emit_escaped(0x1B, false);
    for (char r : rest) put(static_cast<unsigned char>(r));
    return;
  }
  if (!pending_.empty()) {  // after the lead byte 0xC2
    pending_.clear();
    if (c >= 0x80 && c <= 0x9F) return emit_escaped(c, true);
    emit("\xC2");
  }
  if (c == 0x1B || c == 0xC2) {
    pending_.push_back(static_cast<char>(c));
  } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
    emit_escaped(c, false);
  } else {
    to_->sputc(static_cast<char>(c));
  }
}

void TerminalTextBuf::release_pending() {
  if (pending_.empty()) return;
  std::string held = std::move(pending_);
  pending_.clear();
  if (held[0] == '\x1b') {
    emit_escaped(0x1B, false);
    emit(held.substr(1));
  } else {
    emit(held);
  }
}

TerminalTextBuf::int_type TerminalTextBuf::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  put(static_cast<unsigned char>(traits_type::to_char_type(ch)));
  return ch;
}

std::streamsize TerminalTextBuf::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) put(static_cast<unsigned char>(s[i]));
  return n;
}

int TerminalTextBuf::sync() {
  release_pending();
  return to_->pubsync();
}

TerminalTextGuard::TerminalTextGuard()
    : out_(std::cout.rdbuf()), err_(std::cerr.rdbuf()), out_filter_(out_), err_filter_(err_) {
  std::cout.rdbuf(&out_filter_);
  std::cerr.rdbuf(&err_filter_);
}

TerminalTextGuard::~TerminalTextGuard() {
  out_filter_.pubsync();
  err_filter_.pubsync();
  std::cout.rdbuf(out_);
  std::cerr.rdbuf(err_);
}

}  // namespace app
