// Cell formats: fonts, alignment, borders, fills, number formats, locking, merging.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

namespace bls = css::table::BorderLineStyle;
namespace vj = css::table::CellVertJustify2;

// Border widths in 1/100 mm as this host draws the platform's weights.
constexpr std::pair<host::BorderWeight, sal_Int16> kLineWidths[] = {
    {host::BorderWeight::Hairline, 2},
    {host::BorderWeight::Thin, 26},
    {host::BorderWeight::Medium, 53},
    {host::BorderWeight::Thick, 79}};
// Read back, a LibreOffice value stands for the first of this host's values given it.
constexpr std::pair<host::LineStyle, sal_Int16> kLineStyles[] = {
    {host::LineStyle::Dash, bls::DASHED},
    {host::LineStyle::Dot, bls::DOTTED},
    {host::LineStyle::DashDot, bls::DASH_DOT},
    {host::LineStyle::SlantDashDot, bls::DASH_DOT},
    {host::LineStyle::DashDotDot, bls::DASH_DOT_DOT},
    {host::LineStyle::Double, bls::DOUBLE}};
constexpr std::pair<host::HAlign, css::table::CellHoriJustify> kHorizontal[] = {
    {host::HAlign::Left, css::table::CellHoriJustify_LEFT},
    {host::HAlign::Center, css::table::CellHoriJustify_CENTER},
    {host::HAlign::CenterAcrossSelection, css::table::CellHoriJustify_CENTER},  // and merged
    {host::HAlign::Right, css::table::CellHoriJustify_RIGHT},
    {host::HAlign::Fill, css::table::CellHoriJustify_REPEAT},
    {host::HAlign::Justify, css::table::CellHoriJustify_BLOCK},
    {host::HAlign::Distributed, css::table::CellHoriJustify_BLOCK}};
constexpr std::pair<host::VAlign, sal_Int32> kVertical[] = {{host::VAlign::Top, vj::TOP},
                                                            {host::VAlign::Center, vj::CENTER},
                                                            {host::VAlign::Justify, vj::BLOCK},
                                                            {host::VAlign::Distributed, vj::BLOCK}};
// The cell properties of the edges a cell's border is read by.
constexpr std::pair<host::BorderIndex, const char*> kEdgeProperties[] = {
    {host::BorderIndex::EdgeLeft, "LeftBorder2"},
    {host::BorderIndex::EdgeTop, "TopBorder2"},
    {host::BorderIndex::EdgeBottom, "BottomBorder2"},
    {host::BorderIndex::EdgeRight, "RightBorder2"},
    {host::BorderIndex::DiagonalDown, "DiagonalTLBR2"},
    {host::BorderIndex::DiagonalUp, "DiagonalBLTR2"}};

// The lines of a range's border that an edge of this host sets.
struct TableEdge {
  host::BorderIndex index;
  css::table::BorderLine2 css::table::TableBorder2::*line;
  sal_Bool css::table::TableBorder2::*valid;
};
using TB = css::table::TableBorder2;
constexpr TableEdge kTableEdges[] = {
    {host::BorderIndex::EdgeLeft, &TB::LeftLine, &TB::IsLeftLineValid},
    {host::BorderIndex::EdgeTop, &TB::TopLine, &TB::IsTopLineValid},
    {host::BorderIndex::EdgeBottom, &TB::BottomLine, &TB::IsBottomLineValid},
    {host::BorderIndex::EdgeRight, &TB::RightLine, &TB::IsRightLineValid},
    {host::BorderIndex::InsideVertical, &TB::VerticalLine, &TB::IsVerticalLineValid},
    {host::BorderIndex::InsideHorizontal, &TB::HorizontalLine, &TB::IsHorizontalLineValid}};

// A colour LibreOffice gives (its alpha byte dropped).
host::Color rgb(sal_Int32 colour) {
  return {false, static_cast<std::uint32_t>(colour) & 0xFFFFFF};
}

css::table::BorderLine2 to_line(const host::BorderLine& b) {
  css::table::BorderLine2 l;
  if (b.line == host::LineStyle::None) {
    l.LineStyle = bls::NONE;
    return l;
  }
  l.Color = b.color.automatic ? 0 : static_cast<sal_Int32>(b.color.rgb);
  l.LineWidth = lookup(kLineWidths, b.weight, sal_Int16(26));
  l.OuterLineWidth = l.LineWidth;
  l.LineStyle = lookup(kLineStyles, b.line, sal_Int16(bls::SOLID));
  if (b.line == host::LineStyle::Double) {
    l.OuterLineWidth = l.InnerLineWidth = 9;
    l.LineDistance = 9;
    l.LineWidth = 27;
  }
  return l;
}

host::BorderLine from_line(const css::table::BorderLine2& l) {
  host::BorderLine b;
  if (l.LineStyle == bls::NONE || (l.LineWidth == 0 && l.OuterLineWidth == 0)) return b;
  b.line = reverse_lookup(kLineStyles, l.LineStyle, host::LineStyle::Continuous);
  sal_Int32 w = std::max<sal_Int32>(l.LineWidth, l.OuterLineWidth);
  b.weight = w <= 10   ? host::BorderWeight::Hairline
             : w <= 35 ? host::BorderWeight::Thin
             : w <= 65 ? host::BorderWeight::Medium
                       : host::BorderWeight::Thick;
  if (l.Color != 0) b.color = rgb(l.Color);
  return b;
}

Reference<css::util::XNumberFormats> number_formats(
    const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  return Reference<css::util::XNumberFormatsSupplier>(doc, UNO_QUERY_THROW)->getNumberFormats();
}

}  // namespace

void LoSheet::set_font(const host::Rect& r, const host::FontChange& f) {
  guarded("无法设置字体", [&] {
    Props p = props(range(r));
    auto all = [&](const char* west, const char* asian, const char* complex, const Any& v) {
      p->setPropertyValue(OUString::createFromAscii(west), v);
      p->setPropertyValue(OUString::createFromAscii(asian), v);
      p->setPropertyValue(OUString::createFromAscii(complex), v);
    };
    if (f.name)
      all("CharFontName", "CharFontNameAsian", "CharFontNameComplex", Any(to_ou(*f.name)));
    if (f.size)
      all("CharHeight", "CharHeightAsian", "CharHeightComplex", Any(static_cast<float>(*f.size)));
    if (f.bold)
      all("CharWeight", "CharWeightAsian", "CharWeightComplex",
          Any(*f.bold ? css::awt::FontWeight::BOLD : css::awt::FontWeight::NORMAL));
    if (f.italic)
      all("CharPosture", "CharPostureAsian", "CharPostureComplex",
          Any(*f.italic ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
    if (f.strikethrough)
      p->setPropertyValue("CharStrikeout", Any(*f.strikethrough ? css::awt::FontStrikeout::SINGLE
                                                                : css::awt::FontStrikeout::NONE));
    if (f.underline)
      p->setPropertyValue(
          "CharUnderline",
          Any(*f.underline == host::Underline::Single   ? css::awt::FontUnderline::SINGLE
              : *f.underline == host::Underline::Double ? css::awt::FontUnderline::DOUBLE
                                                        : css::awt::FontUnderline::NONE));
    if (f.color)
      p->setPropertyValue(
          "CharColor",
          Any(f.color->automatic ? sal_Int32(-1) : static_cast<sal_Int32>(f.color->rgb)));
    if (f.outline) p->setPropertyValue("CharContoured", Any(*f.outline));
    if (f.shadow) p->setPropertyValue("CharShadowed", Any(*f.shadow));
  });
}

// This host has no centring across cells: as LibreOffice itself reads such cells from
// a file, each row's text is centred over the selection by merging the row's cells,
// where the cells after the first are blank (a merge would hide their contents).
void LoSheet::center_across(const host::Rect& r) {
  if (r.right <= r.left) return;
  const host::Grid cells = values(r);
  for (std::int32_t row = 0; row < cells.rows; ++row) {
    bool rest_blank = true;
    for (std::int32_t col = 1; col < cells.cols && rest_blank; ++col) {
      const host::Value& v = cells.at(row, col);
      rest_blank = v.is_empty() || (v.is_text() && v.text().empty());
    }
    if (rest_blank)
      Reference<css::util::XMergeable>(range({r.top + row, r.left, r.top + row, r.right}),
                                       UNO_QUERY_THROW)
          ->merge(true);
  }
}

void LoSheet::set_alignment(const host::Rect& r, const host::AlignmentChange& a) {
  guarded("无法设置对齐方式", [&] {
    Props p = props(range(r));
    if (a.horizontal) {
      p->setPropertyValue("HoriJustify", Any(lookup(kHorizontal, *a.horizontal,
                                                    css::table::CellHoriJustify_STANDARD)));
      if (*a.horizontal == host::HAlign::CenterAcrossSelection) center_across(r);
    }
    if (a.vertical)
      p->setPropertyValue("VertJustify", Any(lookup(kVertical, *a.vertical, vj::BOTTOM)));
    if (a.wrap) p->setPropertyValue("IsTextWrapped", Any(*a.wrap));
    if (a.shrink_to_fit) p->setPropertyValue("ShrinkToFit", Any(*a.shrink_to_fit));
    if (a.indent) p->setPropertyValue("ParaIndent", Any(static_cast<sal_Int16>(*a.indent * 353)));
    if (a.orientation)
      p->setPropertyValue("RotateAngle", Any(static_cast<sal_Int32>(*a.orientation * 100)));
  });
}

void LoSheet::set_border(const host::Rect& r, host::BorderIndex index,
                         const host::BorderLine& line) {
  guarded("无法设置边框", [&] {
    Props p = props(range(r));
    css::table::BorderLine2 l = to_line(line);
    if (index == host::BorderIndex::DiagonalDown)
      return p->setPropertyValue("DiagonalTLBR2", Any(l));
    if (index == host::BorderIndex::DiagonalUp) return p->setPropertyValue("DiagonalBLTR2", Any(l));
    const TableEdge* edge = nullptr;
    for (const TableEdge& e : kTableEdges)
      if (e.index == index) edge = &e;
    if (!edge) return;
    // An inside line needs two columns or rows to stand between.
    if (index == host::BorderIndex::InsideVertical && r.col_count() < 2) return;
    if (index == host::BorderIndex::InsideHorizontal && r.row_count() < 2) return;
    css::table::TableBorder2 b;
    b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = false;
    b.IsHorizontalLineValid = b.IsVerticalLineValid = b.IsDistanceValid = false;
    b.*edge->line = l;
    b.*edge->valid = true;
    p->setPropertyValue("TableBorder2", Any(b));
  });
}

void LoSheet::set_fill(const host::Rect& r, std::optional<host::Color> color) {
  guarded("无法设置填充", [&] {
    Props p = props(range(r));
    if (color && !color->automatic) {
      p->setPropertyValue("CellBackColor", Any(static_cast<sal_Int32>(color->rgb)));
      p->setPropertyValue("IsCellBackgroundTransparent", Any(false));
    } else {
      p->setPropertyValue("CellBackColor", Any(sal_Int32(-1)));
      p->setPropertyValue("IsCellBackgroundTransparent", Any(true));
    }
  });
}

void LoSheet::set_number_format(const host::Rect& r, const std::string& format) {
  guarded("无法设置数字格式“" + format + "”", [&] {
    auto formats = number_formats(book_.doc());
    css::lang::Locale en("en", "US", "");
    OUString code = to_ou(format.empty() ? "General" : format);
    sal_Int32 key = formats->queryKey(code, en, false);
    if (key == -1) key = formats->addNew(code, en);
    props(range(r))->setPropertyValue("NumberFormat", Any(key));
  });
}

void LoSheet::set_locked(const host::Rect& r, bool locked) {
  guarded("无法设置锁定", [&] {
    Props p = props(range(r));
    auto cp = get<css::util::CellProtection>(p, "CellProtection");
    cp.IsLocked = locked;
    p->setPropertyValue("CellProtection", Any(cp));
  });
}

void LoSheet::merge(const host::Rect& r, bool merged) {
  guarded("无法合并单元格",
          [&] { Reference<css::util::XMergeable>(range(r), UNO_QUERY_THROW)->merge(merged); });
}

host::CellFormat LoSheet::format(std::int32_t row, std::int32_t col) {
  host::CellFormat f;
  guarded("无法读取格式", [&] {
    Props p = props(sheet_->getCellByPosition(col - 1, row - 1));
    f.font.name = to_utf8(get<OUString>(p, "CharFontNameAsian"));
    f.font.size = get<float>(p, "CharHeight", 11);
    f.font.bold = get<float>(p, "CharWeight", 100) > 100;
    f.font.italic = get(p, "CharPosture", css::awt::FontSlant_NONE) == css::awt::FontSlant_ITALIC;
    f.font.strikethrough = get<sal_Int16>(p, "CharStrikeout") != css::awt::FontStrikeout::NONE;
    const auto under = get<sal_Int16>(p, "CharUnderline");
    f.font.underline = under == css::awt::FontUnderline::SINGLE   ? host::Underline::Single
                       : under == css::awt::FontUnderline::DOUBLE ? host::Underline::Double
                                                                  : host::Underline::None;
    if (auto color = get<sal_Int32>(p, "CharColor", -1); color != -1) f.font.color = rgb(color);
    f.horizontal = reverse_lookup(
        kHorizontal, get(p, "HoriJustify", css::table::CellHoriJustify_STANDARD), f.horizontal);
    f.vertical = reverse_lookup(kVertical, get<sal_Int32>(p, "VertJustify"), host::VAlign::Bottom);
    f.wrap = get(p, "IsTextWrapped", f.wrap);
    f.shrink_to_fit = get(p, "ShrinkToFit", f.shrink_to_fit);
    f.locked = get<css::util::CellProtection>(p, "CellProtection").IsLocked;
    const auto back = get<sal_Int32>(p, "CellBackColor", -1);
    if (!get(p, "IsCellBackgroundTransparent", true) && back != -1) f.fill = rgb(back);
    const auto key = get<sal_Int32>(p, "NumberFormat");
    f.number_format =
        to_utf8(get<OUString>(props(number_formats(book_.doc())->getByKey(key)), "FormatString"));
  });
  return f;
}

host::BorderLine LoSheet::border(std::int32_t row, std::int32_t col, host::BorderIndex edge) {
  const char* name = lookup(kEdgeProperties, edge, static_cast<const char*>(nullptr));
  if (!name) return {};
  host::BorderLine out;
  guarded("无法读取边框", [&] {
    out = from_line(
        get<css::table::BorderLine2>(props(sheet_->getCellByPosition(col - 1, row - 1)), name));
  });
  return out;
}

}  // namespace lo_host
