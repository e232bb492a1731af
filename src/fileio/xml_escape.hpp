#pragma once
// Escaping of every text written into a package. Spreadsheet parts carry any text
// (control characters included) through the _xHHHH_ escapes the format defines;
// word-processor parts have no such escape, so control characters become spaces
// there. Invalid UTF-8 becomes U+FFFD in both, so a written part always parses.

#include <string>
#include <string_view>

namespace fileio {

// The text as spreadsheet parts store it, before markup escaping: characters that
// XML 1.0 cannot carry (or that parsers would normalise: CR, and TAB and LF in
// attributes) become _xHHHH_, and a literal "_xHHHH_" in the text gets its leading
// underscore escaped so that it reads back as typed. For texts handed to a library
// that escapes the markup itself.
std::string ooxml_text(std::string_view s, bool attribute = false);
// Markup escaping alone (& < > " ') of text known to be valid UTF-8 without
// control characters.
std::string xml_markup_escape(std::string_view s);
// ooxml_text (attribute form) with the markup escaped: any text written by hand
// into a spreadsheet part's element or attribute.
std::string xml_escape(std::string_view s);
// Text for a word-processor part: valid UTF-8, control characters as spaces,
// markup escaped.
std::string docx_escape(std::string_view s);
// Text for parts without an escape for control characters (drawings, charts) handed
// to a library that escapes the markup itself: valid UTF-8, control characters as
// spaces.
std::string plain_xml_text(std::string_view s);
// `s` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

}  // namespace fileio
