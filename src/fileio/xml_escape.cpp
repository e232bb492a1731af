#include "fileio/xml_escape.hpp"

#include <cstdint>
#include <cstdio>

namespace fileio {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when invalid.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "_xHHHH" starting at s[i]. Its underscore is escaped whatever follows: the next
// character may itself be written as an escape beginning with '_'.
bool escape_pattern_at(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '_' || s[i + 1] != 'x') return false;
  for (std::size_t k = 2; k < 6; ++k)
    if (!is_hex(s[i + k])) return false;
  return true;
}

void append_escape(std::string& out, std::uint32_t cp) {
  char buf[10];
  std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(cp));
  out += buf;
}

void append_markup(std::string& out, char ch) {
  switch (ch) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      out += ch;
  }
}

}  // namespace

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t n = utf8_at(s, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string ooxml_text(std::string_view s, bool attribute) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t n = utf8_at(s, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    bool plain_space = !attribute && (cp == '\t' || cp == '\n');
    if ((cp < 0x20 && !plain_space) || cp == 0xFFFE || cp == 0xFFFF) {
      append_escape(out, cp);
    } else if (escape_pattern_at(s, i)) {
      out += "_x005F_";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string xml_markup_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (char ch : s) append_markup(out, ch);
  return out;
}

std::string xml_escape(std::string_view s) {
  return xml_markup_escape(ooxml_text(s, true));
}

namespace {

// Valid UTF-8 with characters XML cannot carry as spaces; markup escaped when asked.
std::string spaced_text(std::string_view s, bool markup) {
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp = 0;
    std::size_t n = utf8_at(s, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // U+FFFE and U+FFFF are no XML characters either.
    if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
      out += ' ';
    else if (n == 1 && markup)
      append_markup(out, s[i]);
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string docx_escape(std::string_view s) {
  return spaced_text(s, true);
}

std::string plain_xml_text(std::string_view s) {
  return spaced_text(s, false);
}

}  // namespace fileio
