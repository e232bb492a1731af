#include "lo_host/lo_page_setup.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/TablePageBreakData.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetPageBreak.hpp>
#include <com/sun/star/style/GraphicLocation.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

struct Paper {
  int code;
  sal_Int32 width, height;  // 1/100 mm, portrait
};
constexpr Paper kPapers[] = {{9, 21000, 29700}, {8, 29700, 42000}, {11, 14800, 21000},
                             {1, 21590, 27940}, {5, 21590, 35560}, {13, 18200, 25700},
                             {12, 25700, 36400}};

// The fields of a header or footer: their codes, and the services that make them.
constexpr std::pair<char, HeaderPiece::Kind> kFieldCodes[] = {
    {'P', HeaderPiece::Kind::Page}, {'N', HeaderPiece::Kind::Pages},
    {'D', HeaderPiece::Kind::Date}, {'T', HeaderPiece::Kind::Time},
    {'F', HeaderPiece::Kind::File}, {'A', HeaderPiece::Kind::Sheet}};
constexpr std::pair<HeaderPiece::Kind, const char*> kFieldServices[] = {
    {HeaderPiece::Kind::Page, "com.sun.star.text.TextField.PageNumber"},
    {HeaderPiece::Kind::Pages, "com.sun.star.text.TextField.PageCount"},
    {HeaderPiece::Kind::Date, "com.sun.star.text.TextField.DateTime"},
    {HeaderPiece::Kind::Time, "com.sun.star.text.TextField.DateTime"},
    {HeaderPiece::Kind::File, "com.sun.star.text.TextField.FileName"},
    {HeaderPiece::Kind::Sheet, "com.sun.star.text.TextField.SheetName"}};

double points(sal_Int32 h) {
  return std::round(h * 72.0 / 2540.0 * 100) / 100;
}

Reference<css::container::XNameContainer> page_styles(
    const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  Reference<css::style::XStyleFamiliesSupplier> s(doc, UNO_QUERY_THROW);
  return Reference<css::container::XNameContainer>(s->getStyleFamilies()->getByName("PageStyles"),
                                                   UNO_QUERY_THROW);
}

// The sheet's page style, split off when another sheet shares it.
Props own_style(const PageSheet& sheet, bool split) {
  Props sp = props(sheet.sheet);
  OUString name = get<OUString>(sp, "PageStyle");
  auto styles = page_styles(sheet.doc);
  if (split) {
    Reference<css::container::XIndexAccess> all(sheet.doc->getSheets(), UNO_QUERY_THROW);
    const sal_Int16 own = sheet_index(sheet.sheet);
    bool shared = false;
    // By position: each look-up of a sheet may give another object for it.
    for (sal_Int32 i = 0; i < all->getCount() && !shared; ++i) {
      if (i == own) continue;
      shared = get<OUString>(props(all->getByIndex(i).get<Reference<css::uno::XInterface>>()),
                             "PageStyle") == name;
    }
    if (shared) {
      OUString fresh;
      for (int i = 1;; ++i) {
        fresh = to_ou("scorvane " + std::to_string(i));
        if (!styles->hasByName(fresh)) break;
      }
      Reference<css::lang::XMultiServiceFactory> f(sheet.doc, UNO_QUERY_THROW);
      styles->insertByName(fresh, Any(f->createInstance("com.sun.star.style.PageStyle")));
      sp->setPropertyValue("PageStyle", Any(fresh));
      name = fresh;
    }
  }
  return Props(styles->getByName(name), UNO_QUERY_THROW);
}

void write_part(const PageSheet& sheet, const Reference<css::text::XText>& text,
                const std::string& codes) {
  text->setString(OUString());
  Reference<css::lang::XMultiServiceFactory> f(sheet.doc, UNO_QUERY_THROW);
  // A header takes fields only at a cursor of its own.
  Reference<css::text::XTextCursor> cursor = text->createTextCursor();
  Reference<css::text::XTextRange> end(cursor, UNO_QUERY_THROW);
  for (const HeaderPiece& p : parse_header_codes(codes)) {
    cursor->gotoEnd(false);
    if (p.kind == HeaderPiece::Kind::Text) {
      text->insertString(end, to_ou(p.text), false);
      continue;
    }
    const char* service = lookup(kFieldServices, p.kind, static_cast<const char*>(nullptr));
    try {
      Reference<css::text::XTextContent> field(
          f->createInstance(OUString::createFromAscii(service)), UNO_QUERY_THROW);
      text->insertTextContent(end, field, false);
    } catch (const css::uno::Exception&) {
      // A field this host cannot make: the name as it is now.
      text->insertString(
          end, to_ou(p.kind == HeaderPiece::Kind::File ? sheet.book.name() : sheet.cells.name()),
          false);
    }
  }
}

void write_content(const PageSheet& sheet, const Props& style, const char* property,
                   const std::string& left, const std::string& center, const std::string& right) {
  Reference<css::sheet::XHeaderFooterContent> c(
      style->getPropertyValue(OUString::createFromAscii(property)), UNO_QUERY_THROW);
  write_part(sheet, c->getLeftText(), left);
  write_part(sheet, c->getCenterText(), center);
  write_part(sheet, c->getRightText(), right);
  style->setPropertyValue(OUString::createFromAscii(property), Any(c));
}

// The properties of a page style that are to change, set in one call: every change
// makes LibreOffice lay out anew the sheets that use the style, which costs far more
// than the change itself.
class StyleChanges {
 public:
  explicit StyleChanges(Props style) : style_(std::move(style)) {}

  void set(const char* name, const Any& value) {
    OUString n = OUString::createFromAscii(name);
    if (style_->getPropertyValue(n) != value) changes_.emplace_back(n, value);
  }

  void apply() {
    if (changes_.empty()) return;
    // The names in ascending order, as the interface asks.
    std::sort(changes_.begin(), changes_.end(),
              [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
    css::uno::Sequence<OUString> names(static_cast<sal_Int32>(changes_.size()));
    css::uno::Sequence<Any> values(names.getLength());
    for (std::size_t i = 0; i < changes_.size(); ++i) {
      names.getArray()[i] = changes_[i].first;
      values.getArray()[i] = changes_[i].second;
    }
    Reference<css::beans::XMultiPropertySet>(style_, UNO_QUERY_THROW)
        ->setPropertyValues(names, values);
  }

 private:
  Props style_;
  std::vector<std::pair<OUString, Any>> changes_;
};

// "$1:$2" -> rows 0..1; "$A:$B" -> columns 0..1.
bool title_span(const std::string& a, sal_Int16 sheet, css::table::CellRangeAddress& out) {
  if (a.empty()) return false;
  out = to_address(host::parse_address(a), sheet);
  return true;
}

// A sheet's title rows, or its title columns, as its print areas give and take them.
struct Titles {
  sal_Bool (css::sheet::XPrintAreas::*printed)();
  void (css::sheet::XPrintAreas::*set_printed)(sal_Bool);
  css::table::CellRangeAddress (css::sheet::XPrintAreas::*span)();
  void (css::sheet::XPrintAreas::*set_span)(const css::table::CellRangeAddress&);
};
constexpr Titles kTitleRows{
    &css::sheet::XPrintAreas::getPrintTitleRows, &css::sheet::XPrintAreas::setPrintTitleRows,
    &css::sheet::XPrintAreas::getTitleRows, &css::sheet::XPrintAreas::setTitleRows};
constexpr Titles kTitleColumns{
    &css::sheet::XPrintAreas::getPrintTitleColumns, &css::sheet::XPrintAreas::setPrintTitleColumns,
    &css::sheet::XPrintAreas::getTitleColumns, &css::sheet::XPrintAreas::setTitleColumns};

// The title rows or columns, set only when they change (as the style's properties).
void write_titles(css::sheet::XPrintAreas& areas, const Titles& t, const std::string& span,
                  sal_Int16 sheet) {
  css::table::CellRangeAddress a;
  if (title_span(span, sheet, a)) {
    if (!(areas.*t.printed)() || !((areas.*t.span)() == a)) {
      (areas.*t.set_span)(a);
      (areas.*t.set_printed)(true);
    }
  } else if ((areas.*t.printed)()) {
    (areas.*t.set_printed)(false);
  }
}

std::string rows_text(const css::table::CellRangeAddress& a) {
  return fmt::format("${}:${}", a.StartRow + 1, a.EndRow + 1);
}
std::string columns_text(const css::table::CellRangeAddress& a) {
  return fmt::format("${}:${}", host::column_name(a.StartColumn + 1),
                     host::column_name(a.EndColumn + 1));
}

}  // namespace

std::vector<HeaderPiece> parse_header_codes(const std::string& codes) {
  std::vector<HeaderPiece> out;
  auto text = [&](const std::string& t) {
    if (out.empty() || out.back().kind != HeaderPiece::Kind::Text) out.push_back({});
    out.back().text += t;
  };
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != '&' || i + 1 == codes.size()) {
      text(std::string(1, codes[i]));
      continue;
    }
    char c = codes[++i];
    switch (c) {
      case '&':
        text("&");
        break;
      case '"': {  // &"font,style"
        std::size_t end = codes.find('"', i + 1);
        i = end == std::string::npos ? codes.size() : end;
        break;
      }
      default:
        if (auto kind = lookup(kFieldCodes, c, HeaderPiece::Kind::Text);
            kind != HeaderPiece::Kind::Text) {
          out.push_back({kind, ""});
        } else if (c >= '0' && c <= '9') {  // &size
          while (i + 1 < codes.size() && codes[i + 1] >= '0' && codes[i + 1] <= '9') ++i;
        }
        break;  // other codes (bold, underline...) carry no text
    }
  }
  return out;
}

std::vector<std::int32_t> manual_row_breaks(const PageSheet& sheet) {
  Reference<css::sheet::XSheetPageBreak> breaks(sheet.sheet, UNO_QUERY_THROW);
  std::vector<std::int32_t> rows;
  for (const css::sheet::TablePageBreakData& b : breaks->getRowPageBreaks())
    if (b.ManualBreak) rows.push_back(b.Position + 1);
  return rows;
}

namespace {

void write_row_breaks(const PageSheet& sheet, const std::vector<std::int32_t>& rows) {
  Reference<css::sheet::XSheetPageBreak> breaks(sheet.sheet, UNO_QUERY_THROW);
  // Column breaks are not the host's to keep: this host never sets one.
  breaks->removeAllManualPageBreaks();
  Reference<css::table::XColumnRowRange> range(sheet.sheet, UNO_QUERY_THROW);
  Reference<css::container::XIndexAccess> all(range->getRows(), UNO_QUERY_THROW);
  for (std::int32_t row : rows)
    props(all->getByIndex(row - 1).get<Reference<css::uno::XInterface>>())
        ->setPropertyValue("IsStartOfNewPage", Any(true));
}

}  // namespace

host::PageSetup read_page_setup(const PageSheet& sheet) {
  Props s = own_style(sheet, false);
  host::PageSetup p;
  p.orientation =
      get<bool>(s, "IsLandscape") ? host::Orientation::Landscape : host::Orientation::Portrait;
  const auto size = get<css::awt::Size>(s, "Size");
  sal_Int32 w = std::min(size.Width, size.Height), h = std::max(size.Width, size.Height);
  for (const Paper& paper : kPapers)
    if (std::abs(paper.width - w) < 50 && std::abs(paper.height - h) < 50)
      p.paper_size = paper.code;
  p.left_margin = points(get<sal_Int32>(s, "LeftMargin"));
  p.right_margin = points(get<sal_Int32>(s, "RightMargin"));
  const bool header_on = get<bool>(s, "HeaderIsOn"), footer_on = get<bool>(s, "FooterIsOn");
  sal_Int32 top = get<sal_Int32>(s, "TopMargin"), bottom = get<sal_Int32>(s, "BottomMargin");
  p.header_margin = points(top);
  p.footer_margin = points(bottom);
  p.top_margin = points(top + (header_on ? get<sal_Int32>(s, "HeaderHeight") : 0));
  p.bottom_margin = points(bottom + (footer_on ? get<sal_Int32>(s, "FooterHeight") : 0));
  p.center_horizontally = get(s, "CenterHorizontally", p.center_horizontally);
  p.center_vertically = get(s, "CenterVertically", p.center_vertically);
  p.print_gridlines = get(s, "PrintGrid", p.print_gridlines);
  p.zoom = get<sal_Int16>(s, "PageScale", 100);
  Reference<css::sheet::XPrintAreas> areas(sheet.sheet, UNO_QUERY_THROW);
  if (areas->getPrintTitleRows()) p.print_title_rows = rows_text(areas->getTitleRows());
  if (areas->getPrintTitleColumns()) p.print_title_columns = columns_text(areas->getTitleColumns());
  return p;
}

void write_page_setup(const PageSheet& sheet, const host::PageSetup& p, bool texts_unchanged,
                      bool breaks_unchanged) {
  Props s = own_style(sheet, true);
  sal_Int32 w = 21000, h = 29700;
  for (const Paper& paper : kPapers)
    if (paper.code == p.paper_size) w = paper.width, h = paper.height;
  bool landscape = p.orientation == host::Orientation::Landscape;
  // The platform measures the body from the page edge and the header inside that
  // margin; this host puts the header between its margin and the body.
  bool header = !(p.left_header + p.center_header + p.right_header).empty();
  bool footer = !(p.left_footer + p.center_footer + p.right_footer).empty();
  StyleChanges page(s);
  page.set("IsLandscape", Any(landscape));
  page.set("Size", Any(landscape ? css::awt::Size(h, w) : css::awt::Size(w, h)));
  page.set("LeftMargin", Any(points_to_hmm(p.left_margin)));
  page.set("RightMargin", Any(points_to_hmm(p.right_margin)));
  page.set("HeaderIsOn", Any(header));
  page.set("FooterIsOn", Any(footer));
  page.set("TopMargin", Any(points_to_hmm(header ? p.header_margin : p.top_margin)));
  page.set("BottomMargin", Any(points_to_hmm(footer ? p.footer_margin : p.bottom_margin)));
  page.set("CenterHorizontally", Any(p.center_horizontally));
  page.set("CenterVertically", Any(p.center_vertically));
  page.set("PrintGrid", Any(p.print_gridlines));
  page.set("PageScale", Any(static_cast<sal_Int16>(p.zoom)));
  page.apply();
  // A header's or footer's own sizes once it is on.
  StyleChanges parts(s);
  if (header) {
    parts.set("HeaderBodyDistance", Any(sal_Int32(0)));
    parts.set("HeaderHeight",
              Any(std::max<sal_Int32>(100, points_to_hmm(p.top_margin - p.header_margin))));
  }
  if (footer) {
    parts.set("FooterBodyDistance", Any(sal_Int32(0)));
    parts.set("FooterHeight",
              Any(std::max<sal_Int32>(100, points_to_hmm(p.bottom_margin - p.footer_margin))));
  }
  parts.apply();
  if (header && !texts_unchanged)
    write_content(sheet, s, "RightPageHeaderContent", p.left_header, p.center_header,
                  p.right_header);
  if (footer && !texts_unchanged)
    write_content(sheet, s, "RightPageFooterContent", p.left_footer, p.center_footer,
                  p.right_footer);
  Reference<css::sheet::XPrintAreas> areas(sheet.sheet, UNO_QUERY_THROW);
  const sal_Int16 index = sheet_index(sheet.sheet);
  write_titles(*areas, kTitleRows, p.print_title_rows, index);
  write_titles(*areas, kTitleColumns, p.print_title_columns, index);
  if (!breaks_unchanged) write_row_breaks(sheet, p.row_breaks);
}

void write_background(const PageSheet& sheet, const Reference<css::uno::XComponentContext>& ctx,
                      const std::string& image_bytes, const std::string&) {
  Props s = own_style(sheet, true);
  if (image_bytes.empty()) {
    s->setPropertyValue("BackGraphic", Any(Reference<css::graphic::XGraphic>()));
    s->setPropertyValue("BackTransparent", Any(true));
    return;
  }
  css::uno::Sequence<sal_Int8> bytes(reinterpret_cast<const sal_Int8*>(image_bytes.data()),
                                     static_cast<sal_Int32>(image_bytes.size()));
  auto provider = css::graphic::GraphicProvider::create(ctx);
  css::uno::Sequence<css::beans::PropertyValue> args = seq({property(
      "InputStream", Any(css::io::SequenceInputStream::createStreamFromSequence(ctx, bytes)))});
  s->setPropertyValue("BackGraphic", Any(provider->queryGraphic(args)));
  s->setPropertyValue("BackGraphicLocation", Any(css::style::GraphicLocation_TILED));
}

void use_platform_page_defaults(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  const host::PageSetup platform;
  Props s(page_styles(doc)->getByName("Default"), UNO_QUERY_THROW);
  StyleChanges page(s);
  page.set("HeaderIsOn", Any(false));
  page.set("FooterIsOn", Any(false));
  page.set("LeftMargin", Any(points_to_hmm(platform.left_margin)));
  page.set("RightMargin", Any(points_to_hmm(platform.right_margin)));
  page.set("TopMargin", Any(points_to_hmm(platform.top_margin)));
  page.set("BottomMargin", Any(points_to_hmm(platform.bottom_margin)));
  page.apply();
}

bool read_has_background(const PageSheet& sheet) {
  return get<Reference<css::graphic::XGraphic>>(own_style(sheet, false), "BackGraphic").is();
}

}  // namespace lo_host
