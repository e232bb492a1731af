#pragma once
// A sheet's page set-up and background on this host, kept in the sheet's own page
// style (a style shared with another sheet is split off first).

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace lo_host {

class LoWorkbook;
class LoSheet;

// Without the manual page breaks: reading them makes the platform lay out the pages.
host::PageSetup read_page_setup(LoWorkbook& book, LoSheet& sheet);
// Rows (1-based) that begin a page at a manual break.
std::vector<std::int32_t> manual_row_breaks(LoSheet& sheet);
// `texts_unchanged`: the header and footer are as last written, and stay;
// `breaks_unchanged`: so are the manual page breaks.
void write_page_setup(LoWorkbook& book, LoSheet& sheet, const host::PageSetup& p,
                      bool texts_unchanged, bool breaks_unchanged);
void write_background(LoWorkbook& book, LoSheet& sheet, const std::string& image_bytes,
                      const std::string& type);
bool read_has_background(LoWorkbook& book, LoSheet& sheet);
// A new workbook's sheets print as the platform's do until a command says otherwise:
// its margins, and neither header nor footer (LibreOffice's own default has both).
void use_platform_page_defaults(LoWorkbook& book);

// "&8页码：&P/&N" -> the text with page fields, for a header or footer part; font
// codes (&"name,style", &size) are dropped, "&&" is "&".
struct HeaderPiece {
  enum class Kind { Text, Page, Pages, Date, Time, File, Sheet } kind = Kind::Text;
  std::string text;
};
std::vector<HeaderPiece> parse_header_codes(const std::string& codes);

}  // namespace lo_host
