// Cell formats: fonts, alignment, borders, fills, number formats, locking, merging.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <optional>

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

// Border widths in 1/100 mm as this host draws the platform's weights.
sal_Int16 line_width(host::BorderWeight w) {
  switch (w) {
    case host::BorderWeight::Hairline:
      return 2;
    case host::BorderWeight::Thin:
      return 26;
    case host::BorderWeight::Medium:
      return 53;
    case host::BorderWeight::Thick:
      return 79;
  }
  return 26;
}

css::table::BorderLine2 to_line(const host::BorderLine& b) {
  namespace s = css::table::BorderLineStyle;
  css::table::BorderLine2 l;
  if (b.line == host::LineStyle::None) {
    l.LineStyle = s::NONE;
    return l;
  }
  l.Color = b.color.automatic ? 0 : static_cast<sal_Int32>(b.color.rgb);
  l.LineWidth = line_width(b.weight);
  l.OuterLineWidth = l.LineWidth;
  switch (b.line) {
    case host::LineStyle::Dash:
      l.LineStyle = s::DASHED;
      break;
    case host::LineStyle::Dot:
      l.LineStyle = s::DOTTED;
      break;
    case host::LineStyle::DashDot:
    case host::LineStyle::SlantDashDot:
      l.LineStyle = s::DASH_DOT;
      break;
    case host::LineStyle::DashDotDot:
      l.LineStyle = s::DASH_DOT_DOT;
      break;
    case host::LineStyle::Double:
      l.LineStyle = s::DOUBLE;
      l.OuterLineWidth = l.InnerLineWidth = 9;
      l.LineDistance = 9;
      l.LineWidth = 27;
      break;
    default:
      l.LineStyle = s::SOLID;
      break;
  }
  return l;
}

host::BorderLine from_line(const css::table::BorderLine2& l) {
  namespace s = css::table::BorderLineStyle;
  host::BorderLine b;
  if (l.LineStyle == s::NONE || (l.LineWidth == 0 && l.OuterLineWidth == 0)) return b;
  switch (l.LineStyle) {
    case s::DASHED:
      b.line = host::LineStyle::Dash;
      break;
    case s::DOTTED:
      b.line = host::LineStyle::Dot;
      break;
    case s::DASH_DOT:
      b.line = host::LineStyle::DashDot;
      break;
    case s::DASH_DOT_DOT:
      b.line = host::LineStyle::DashDotDot;
      break;
    case s::DOUBLE:
      b.line = host::LineStyle::Double;
      break;
    default:
      b.line = host::LineStyle::Continuous;
      break;
  }
  sal_Int32 w = std::max<sal_Int32>(l.LineWidth, l.OuterLineWidth);
  b.weight = w <= 10   ? host::BorderWeight::Hairline
             : w <= 35 ? host::BorderWeight::Thin
             : w <= 65 ? host::BorderWeight::Medium
                       : host::BorderWeight::Thick;
  if (l.Color != 0) b.color = {false, static_cast<std::uint32_t>(l.Color) & 0xFFFFFF};
  return b;
}

}  // namespace

// --- formats ---------------------------------------------------------------------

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
      using namespace css::table;
      CellHoriJustify h = CellHoriJustify_STANDARD;
      switch (*a.horizontal) {
        case host::HAlign::Left:
          h = CellHoriJustify_LEFT;
          break;
        case host::HAlign::Center:
        case host::HAlign::CenterAcrossSelection:  // centred, and merged below
          h = CellHoriJustify_CENTER;
          break;
        case host::HAlign::Right:
          h = CellHoriJustify_RIGHT;
          break;
        case host::HAlign::Fill:
          h = CellHoriJustify_REPEAT;
          break;
        case host::HAlign::Justify:
        case host::HAlign::Distributed:
          h = CellHoriJustify_BLOCK;
          break;
        default:
          break;
      }
      p->setPropertyValue("HoriJustify", Any(h));
      if (*a.horizontal == host::HAlign::CenterAcrossSelection) center_across(r);
    }
    if (a.vertical) {
      namespace v = css::table::CellVertJustify2;
      sal_Int32 j = v::BOTTOM;
      switch (*a.vertical) {
        case host::VAlign::Top:
          j = v::TOP;
          break;
        case host::VAlign::Center:
          j = v::CENTER;
          break;
        case host::VAlign::Justify:
        case host::VAlign::Distributed:
          j = v::BLOCK;
          break;
        default:
          break;
      }
      p->setPropertyValue("VertJustify", Any(j));
    }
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
    css::table::TableBorder2 b;
    b.IsTopLineValid = b.IsBottomLineValid = b.IsLeftLineValid = b.IsRightLineValid = false;
    b.IsHorizontalLineValid = b.IsVerticalLineValid = b.IsDistanceValid = false;
    switch (index) {
      case host::BorderIndex::EdgeLeft:
        b.LeftLine = l;
        b.IsLeftLineValid = true;
        break;
      case host::BorderIndex::EdgeTop:
        b.TopLine = l;
        b.IsTopLineValid = true;
        break;
      case host::BorderIndex::EdgeBottom:
        b.BottomLine = l;
        b.IsBottomLineValid = true;
        break;
      case host::BorderIndex::EdgeRight:
        b.RightLine = l;
        b.IsRightLineValid = true;
        break;
      case host::BorderIndex::InsideVertical:
        if (r.col_count() < 2) return;
        b.VerticalLine = l;
        b.IsVerticalLineValid = true;
        break;
      case host::BorderIndex::InsideHorizontal:
        if (r.row_count() < 2) return;
        b.HorizontalLine = l;
        b.IsHorizontalLineValid = true;
        break;
      default:
        return;
    }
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
    auto formats = Reference<css::util::XNumberFormatsSupplier>(book_.doc(), UNO_QUERY_THROW)
                       ->getNumberFormats();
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
    css::util::CellProtection cp;
    p->getPropertyValue("CellProtection") >>= cp;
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
    OUString s;
    p->getPropertyValue("CharFontNameAsian") >>= s;
    f.font.name = to_utf8(s);
    float h = 11;
    p->getPropertyValue("CharHeight") >>= h;
    f.font.size = h;
    float w = 100;
    p->getPropertyValue("CharWeight") >>= w;
    f.font.bold = w > 100;
    css::awt::FontSlant slant = css::awt::FontSlant_NONE;
    p->getPropertyValue("CharPosture") >>= slant;
    f.font.italic = slant == css::awt::FontSlant_ITALIC;
    sal_Int16 strike = 0, under = 0;
    p->getPropertyValue("CharStrikeout") >>= strike;
    p->getPropertyValue("CharUnderline") >>= under;
    f.font.strikethrough = strike != css::awt::FontStrikeout::NONE;
    f.font.underline = under == css::awt::FontUnderline::SINGLE   ? host::Underline::Single
                       : under == css::awt::FontUnderline::DOUBLE ? host::Underline::Double
                                                                  : host::Underline::None;
    sal_Int32 color = -1;
    p->getPropertyValue("CharColor") >>= color;
    if (color != -1) f.font.color = {false, static_cast<std::uint32_t>(color) & 0xFFFFFF};
    css::table::CellHoriJustify hj = css::table::CellHoriJustify_STANDARD;
    p->getPropertyValue("HoriJustify") >>= hj;
    switch (hj) {
      case css::table::CellHoriJustify_LEFT:
        f.horizontal = host::HAlign::Left;
        break;
      case css::table::CellHoriJustify_CENTER:
        f.horizontal = host::HAlign::Center;
        break;
      case css::table::CellHoriJustify_RIGHT:
        f.horizontal = host::HAlign::Right;
        break;
      case css::table::CellHoriJustify_BLOCK:
        f.horizontal = host::HAlign::Justify;
        break;
      case css::table::CellHoriJustify_REPEAT:
        f.horizontal = host::HAlign::Fill;
        break;
      default:
        break;
    }
    sal_Int32 vj = 0;
    p->getPropertyValue("VertJustify") >>= vj;
    namespace v = css::table::CellVertJustify2;
    f.vertical = vj == v::TOP      ? host::VAlign::Top
                 : vj == v::CENTER ? host::VAlign::Center
                 : vj == v::BLOCK  ? host::VAlign::Justify
                                   : host::VAlign::Bottom;
    p->getPropertyValue("IsTextWrapped") >>= f.wrap;
    p->getPropertyValue("ShrinkToFit") >>= f.shrink_to_fit;
    css::util::CellProtection cp;
    p->getPropertyValue("CellProtection") >>= cp;
    f.locked = cp.IsLocked;
    sal_Int32 back = -1;
    bool transparent = true;
    p->getPropertyValue("CellBackColor") >>= back;
    p->getPropertyValue("IsCellBackgroundTransparent") >>= transparent;
    if (!transparent && back != -1)
      f.fill = host::Color{false, static_cast<std::uint32_t>(back) & 0xFFFFFF};
    sal_Int32 key = 0;
    p->getPropertyValue("NumberFormat") >>= key;
    auto formats = Reference<css::util::XNumberFormatsSupplier>(book_.doc(), UNO_QUERY_THROW)
                       ->getNumberFormats();
    OUString code;
    props(formats->getByKey(key))->getPropertyValue("FormatString") >>= code;
    f.number_format = to_utf8(code);
  });
  return f;
}

host::BorderLine LoSheet::border(std::int32_t row, std::int32_t col, host::BorderIndex edge) {
  const char* name = nullptr;
  switch (edge) {
    case host::BorderIndex::EdgeLeft:
      name = "LeftBorder2";
      break;
    case host::BorderIndex::EdgeTop:
      name = "TopBorder2";
      break;
    case host::BorderIndex::EdgeBottom:
      name = "BottomBorder2";
      break;
    case host::BorderIndex::EdgeRight:
      name = "RightBorder2";
      break;
    case host::BorderIndex::DiagonalDown:
      name = "DiagonalTLBR2";
      break;
    case host::BorderIndex::DiagonalUp:
      name = "DiagonalBLTR2";
      break;
    default:
      return {};
  }
  host::BorderLine out;
  guarded("无法读取边框", [&] {
    css::table::BorderLine2 l;
    props(sheet_->getCellByPosition(col - 1, row - 1))
        ->getPropertyValue(OUString::createFromAscii(name)) >>= l;
    out = from_line(l);
  });
  return out;
}

}  // namespace lo_host
