#pragma once
// A sheet's page set-up and background on this host, kept in the sheet's own page
// style (a style shared with another sheet is split off first).

#include <cstdint>
#include <string>
#include <vector>

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "host/host.hpp"

namespace lo_host {

// The sheet whose page is set up, in its document; `book` and `cells` are the same
// behind the host interface, for the names a header field this host cannot make
// falls back on.
struct PageSheet {
  css::uno::Reference<css::sheet::XSpreadsheetDocument> doc;
  css::uno::Reference<css::sheet::XSpreadsheet> sheet;
  const host::Workbook& book;
  const host::Sheet& cells;
};

// Without the manual page breaks: reading them makes the platform lay out the pages.
host::PageSetup read_page_setup(const PageSheet& sheet);
// Rows (1-based) that begin a page at a manual break.
std::vector<std::int32_t> manual_row_breaks(const PageSheet& sheet);
// `texts_unchanged`: the header and footer are as last written, and stay;
// `breaks_unchanged`: so are the manual page breaks.
void write_page_setup(const PageSheet& sheet, const host::PageSetup& p, bool texts_unchanged,
                      bool breaks_unchanged);
void write_background(const PageSheet& sheet,
                      const css::uno::Reference<css::uno::XComponentContext>& context,
                      const std::string& image_bytes, const std::string& type);
bool read_has_background(const PageSheet& sheet);
// A new workbook's sheets print as the platform's do until a command says otherwise:
// its margins, and neither header nor footer (LibreOffice's own default has both).
void use_platform_page_defaults(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& doc);

// "&8页码：&P/&N" -> the text with page fields, for a header or footer part; font
// codes (&"name,style", &size) are dropped, "&&" is "&".
struct HeaderPiece {
  enum class Kind { Text, Page, Pages, Date, Time, File, Sheet } kind = Kind::Text;
  std::string text;
};
std::vector<HeaderPiece> parse_header_codes(const std::string& codes);

}  // namespace lo_host
