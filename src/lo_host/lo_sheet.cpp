#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <string_view>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/awt/FontUnderline.hpp>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XControlModel.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XControlShape.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/form/FormButtonType.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XEventAttacherManager.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/FillDateMode.hpp>
#include <com/sun/star/sheet/FillDirection.hpp>
#include <com/sun/star/sheet/FillMode.hpp>
#include <com/sun/star/sheet/TableValidationVisibility.hpp>
#include <com/sun/star/sheet/ValidationAlertStyle.hpp>
#include <com/sun/star/sheet/ValidationType.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/CellVertJustify2.hpp>
#include <com/sun/star/table/TableBorder2.hpp>
#include <com/sun/star/table/TableSortField.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/CellProtection.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSortable.hpp>

#include "cell_text/replace_text.hpp"
#include "engine/collation.hpp"
#include "host/automation.hpp"
#include "lo_host/lo_application.hpp"
#include "lo_host/lo_chart.hpp"
#include "lo_host/lo_page_setup.hpp"
#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

using Props = Reference<css::beans::XPropertySet>;

Props props(const Reference<css::uno::XInterface>& x) {
  return Props(x, UNO_QUERY_THROW);
}

// The properties of one whole column or row of `sheet` (1-based).
Props column_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t col) {
  auto cols = Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getColumns();
  return props(cols->getByIndex(col - 1).get<Reference<css::uno::XInterface>>());
}
Props row_props(const Reference<css::sheet::XSpreadsheet>& sheet, std::int32_t row) {
  auto rows = Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getRows();
  return props(rows->getByIndex(row - 1).get<Reference<css::uno::XInterface>>());
}

css::table::CellAddress cell_address(sal_Int16 sheet, std::int32_t row, std::int32_t col) {
  css::table::CellAddress a;
  a.Sheet = sheet;
  a.Column = col - 1;
  a.Row = row - 1;
  return a;
}

std::string strip_equals(const std::string& f) {
  return !f.empty() && f[0] == '=' ? f.substr(1) : f;
}

bool is_formula_text(const host::Value& v) {
  return v.is_text() && v.text().size() > 1 && v.text()[0] == '=';
}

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

// Column widths: the platform counts characters of the standard font (7 pixels each
// and 5 of padding at 96 dpi); this host counts 1/100 mm.
sal_Int32 width_to_hmm(double chars) {
  double px = chars <= 0 ? 0 : std::floor(chars * 7 + 5 + 0.5);
  return static_cast<sal_Int32>(std::lround(px * 2540.0 / 96.0));
}
double hmm_to_width(sal_Int32 hmm) {
  double px = hmm * 96.0 / 2540.0;
  return px <= 5 ? 0 : std::round((px - 5) / 7 * 100) / 100;
}
sal_Int32 points_to_hmm(double pt) {
  return static_cast<sal_Int32>(std::lround(pt * 2540.0 / 72.0));
}
double hmm_to_points(sal_Int32 hmm) {
  return std::round(hmm * 72.0 / 2540.0 * 4) / 4;
}

// The order of a sort, as the embedded engine orders: stable, blanks last in both
// directions, numbers before text before booleans, text in pinyin order.
engine::SortKeyValue make_key(const host::Value& v, bool match_case) {
  engine::SortKeyValue k;
  if (v.is_number()) {
    k.rank = 0;
    k.number = v.number();
  } else if (v.is_text() && !v.text().empty()) {
    k.rank = 1;
    k.text_key = engine::sort_key(v.text(), match_case);
  } else if (v.is_bool()) {
    k.rank = 2;
    k.number = v.boolean_value() ? 1 : 0;
  } else if (v.is_error()) {
    k.rank = 3;
  }
  return k;
}

// The platform's text of this host's error codes.
std::string error_text(sal_Int32 code) {
  switch (code) {
    case 532:
      return "#DIV/0!";
    case 0x7FFF:
      return "#N/A";
    case 524:
      return "#REF!";
    case 525:
      return "#NAME?";
    case 503:
    case 330:
      return "#NUM!";
    case 533:
      return "#NULL!";
    default:
      return "#VALUE!";
  }
}

}  // namespace

LoSheet::LoSheet(LoWorkbook& book, Reference<css::sheet::XSpreadsheet> sheet)
    : book_(book), sheet_(std::move(sheet)) {}

LoSheet::~LoSheet() = default;

void LoSheet::require_live() const {
  if (removed_) throw host::HostError("工作表已被删除");
}

sal_Int16 LoSheet::index() const {
  require_live();
  return Reference<css::sheet::XCellRangeAddressable>(sheet_, UNO_QUERY_THROW)
      ->getRangeAddress()
      .Sheet;
}

host::Rect LoSheet::clamp(const host::Rect& r) const {
  auto whole =
      Reference<css::sheet::XCellRangeAddressable>(sheet_, UNO_QUERY_THROW)->getRangeAddress();
  host::Rect c = r;
  c.right = std::min(c.right, whole.EndColumn + 1);
  c.bottom = std::min(c.bottom, whole.EndRow + 1);
  if (c.top < 1 || c.left < 1 || c.top > c.bottom || c.left > c.right)
    throw host::HostError("区域超出工作表：" + host::address_of(r));
  return c;
}

Reference<css::table::XCellRange> LoSheet::range(const host::Rect& r) const {
  require_live();
  host::Rect c = clamp(r);
  Reference<css::table::XCellRange> out;
  guarded("无法取得区域 " + host::address_of(r), [&] {
    out = sheet_->getCellRangeByPosition(c.left - 1, c.top - 1, c.right - 1, c.bottom - 1);
  });
  return out;
}

std::string LoSheet::name() const {
  require_live();
  return to_utf8(Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName());
}

void LoSheet::set_name(const std::string& n) {
  std::string old = name();
  guarded("无法将工作表“" + old + "”改名为“" + n + "”", [&] {
    if (book_.find_sheet(n) && n != old) throw host::HostError("工作表名称“" + n + "”已被占用");
    Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->setName(to_ou(n));
  });
  if (book_.very_hidden().erase(old)) book_.very_hidden().insert(n);
}

host::Workbook& LoSheet::workbook() {
  return book_;
}

host::Visibility LoSheet::visibility() const {
  bool visible = true;
  props(sheet_)->getPropertyValue("IsVisible") >>= visible;
  if (visible) return host::Visibility::Visible;
  return book_.very_hidden().count(name()) ? host::Visibility::VeryHidden
                                           : host::Visibility::Hidden;
}

void LoSheet::set_visibility(host::Visibility v) {
  require_live();
  const std::string n = name();
  guarded("无法设置工作表“" + n + "”的可见性", [&] {
    props(sheet_)->setPropertyValue("IsVisible", Any(v == host::Visibility::Visible));
  });
  if (v == host::Visibility::VeryHidden) {
    book_.very_hidden().insert(n);
  } else {
    book_.very_hidden().erase(n);
  }
}

void LoSheet::select() {
  require_live();
  if (visibility() != host::Visibility::Visible)
    throw host::HostError("Worksheet 类的 Select 方法无效：工作表“" + name() + "”已隐藏");
  book_.set_active(*this);
  if (auto view = book_.view(); view.is())
    guarded("无法选定工作表", [&] { view->setActiveSheet(sheet_); });
}

void LoSheet::remove() {
  const std::string n = name();
  guarded("无法删除工作表“" + n + "”", [&] { book_.uno_sheets()->removeByName(to_ou(n)); });
  book_.very_hidden().erase(n);
  removed_ = true;
  if (auto& clip = book_.app().clipboard(); clip && clip->sheet == this) clip.reset();
}

void LoSheet::protect(const std::string& password, bool) {
  guarded("无法保护工作表“" + name() + "”", [&] {
    Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->protect(to_ou(password));
  });
}

void LoSheet::unprotect(const std::string& password) {
  const std::string n = name();
  try {
    Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->unprotect(to_ou(password));
  } catch (const css::uno::Exception&) {
    throw host::HostError("您所提供的密码不正确，无法撤销工作表“" + n + "”的保护");
  }
}

bool LoSheet::is_protected() const {
  require_live();
  return Reference<css::util::XProtectable>(sheet_, UNO_QUERY_THROW)->isProtected();
}

// --- cells ---------------------------------------------------------------------

host::Value LoSheet::value(std::int32_t row, std::int32_t col) {
  host::Grid g = values(host::Rect::cell(row, col));
  return g.cells.front();
}

host::Grid LoSheet::values(const host::Rect& r_in) {
  require_live();
  host::Rect r = clamp(r_in);
  host::Grid g;
  g.rows = r.row_count();
  g.cols = r.col_count();
  g.cells.resize(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.cols));
  // Only the used part is read; the rest is blank.
  auto [last_row, last_col] = last_cell();
  host::Rect part = r;
  part.bottom = std::min(part.bottom, last_row);
  part.right = std::min(part.right, last_col);
  if (part.top > part.bottom || part.left > part.right) return g;
  guarded("无法读取区域 " + host::address_of(r_in), [&] {
    Reference<css::sheet::XCellRangeData> data(range(part), UNO_QUERY_THROW);
    const Sequence<Sequence<Any>> rows = data->getDataArray();
    for (sal_Int32 i = 0; i < rows.getLength(); ++i) {
      const Sequence<Any>& line = rows[i];
      for (sal_Int32 j = 0; j < line.getLength(); ++j) {
        // An error cell comes as void; its code says which error.
        if (line[j].getValueTypeClass() == css::uno::TypeClass_VOID) {
          auto cell = sheet_->getCellByPosition(part.left - 1 + j, part.top - 1 + i);
          if (sal_Int32 code = cell->getError(); code != 0) {
            g.at(i, j) = host::Value::error(error_text(code));
            continue;
          }
        }
        g.at(i, j) = to_value(line[j]);
      }
    }
  });
  return g;
}

void LoSheet::set_value(std::int32_t row, std::int32_t col, const host::Value& v) {
  host::Grid g;
  g.rows = g.cols = 1;
  g.cells = {v};
  set_values(host::Rect::cell(row, col), g);
}

void LoSheet::set_values(const host::Rect& r, const host::Grid& g) {
  require_live();
  if (g.rows != r.row_count() || g.cols != r.col_count())
    throw host::HostError("数组的大小与区域 " + host::address_of(r) + " 不符");
  guarded("无法写入区域 " + host::address_of(r), [&] { put_grid(r, g, true); });
}

void LoSheet::put_grid(const host::Rect& r, const host::Grid& g, bool text_formulas) {
  Sequence<Sequence<Any>> rows(g.rows);
  auto* out = rows.getArray();
  bool formulas = false;
  for (std::int32_t i = 0; i < g.rows; ++i) {
    Sequence<Any> line(g.cols);
    auto* cells = line.getArray();
    for (std::int32_t j = 0; j < g.cols; ++j) {
      const host::Value& v = g.at(i, j);
      bool formula = v.is_error() || (text_formulas && is_formula_text(v));
      formulas = formulas || formula;
      cells[j] = formula ? Any(OUString()) : to_any(v);
    }
    out[i] = line;
  }
  Reference<css::sheet::XCellRangeData>(range(r), UNO_QUERY_THROW)->setDataArray(rows);
  if (formulas) write_formulas(r, g, text_formulas);
}

void LoSheet::write_formulas(const host::Rect& r, const host::Grid& g, bool text_formulas) {
  auto parser = book_.parser(false);
  for (std::int32_t i = 0; i < g.rows; ++i) {
    for (std::int32_t j = 0; j < g.cols; ++j) {
      const host::Value& v = g.at(i, j);
      if (!v.is_error() && !(text_formulas && is_formula_text(v))) continue;
      auto at = cell_address(index(), r.top + i, r.left + j);
      auto cell = sheet_->getCellByPosition(at.Column, at.Row);
      // An error value is kept as its error constant, the way the platform stores it.
      if (v.is_error()) {
        cell->setFormula(to_ou("=" + v.error_text()));
        continue;
      }
      auto tokens = parser->parseFormula(to_ou(strip_equals(v.text())), at);
      Reference<css::sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->setTokens(tokens);
    }
  }
}

void LoSheet::set_formula_r1c1(const host::Rect& r_in, const std::string& formula) {
  require_live();
  host::Rect r = clamp(r_in);
  guarded("无法写入公式 " + formula, [&] {
    auto at = cell_address(index(), r.top, r.left);
    auto tokens = book_.parser(true)->parseFormula(to_ou(strip_equals(formula)), at);
    Reference<css::sheet::XFormulaTokens>(sheet_->getCellByPosition(at.Column, at.Row),
                                          UNO_QUERY_THROW)
        ->setTokens(tokens);
    // The same relative formula in every cell: the first is copied down, then across.
    using css::sheet::FillDirection_TO_BOTTOM;
    using css::sheet::FillDirection_TO_RIGHT;
    if (r.bottom > r.top)
      Reference<css::sheet::XCellSeries>(range({r.top, r.left, r.bottom, r.left}), UNO_QUERY_THROW)
          ->fillSeries(FillDirection_TO_BOTTOM, css::sheet::FillMode_SIMPLE,
                       css::sheet::FillDateMode_FILL_DATE_DAY, 0, 0);
    if (r.right > r.left)
      Reference<css::sheet::XCellSeries>(range(r), UNO_QUERY_THROW)
          ->fillSeries(FillDirection_TO_RIGHT, css::sheet::FillMode_SIMPLE,
                       css::sheet::FillDateMode_FILL_DATE_DAY, 0, 0);
  });
}

std::optional<std::string> LoSheet::formula_r1c1(std::int32_t row, std::int32_t col) {
  require_live();
  std::optional<std::string> out;
  guarded("无法读取公式", [&] {
    auto cell = sheet_->getCellByPosition(col - 1, row - 1);
    if (cell->getType() != css::table::CellContentType_FORMULA) return;
    auto tokens = Reference<css::sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->getTokens();
    out = "=" + to_utf8(book_.parser(true)->printFormula(tokens, cell_address(index(), row, col)));
  });
  return out;
}

std::optional<std::string> LoSheet::formula_a1(std::int32_t row, std::int32_t col) {
  require_live();
  std::optional<std::string> out;
  guarded("无法读取公式", [&] {
    auto cell = sheet_->getCellByPosition(col - 1, row - 1);
    if (cell->getType() != css::table::CellContentType_FORMULA) return;
    auto tokens = Reference<css::sheet::XFormulaTokens>(cell, UNO_QUERY_THROW)->getTokens();
    out = "=" + to_utf8(book_.parser(false)->printFormula(tokens, cell_address(index(), row, col)));
  });
  return out;
}

std::string LoSheet::text(std::int32_t row, std::int32_t col) {
  require_live();
  std::string out;
  guarded("无法读取单元格", [&] {
    out = to_utf8(
        Reference<css::text::XText>(sheet_->getCellByPosition(col - 1, row - 1), UNO_QUERY_THROW)
            ->getString());
  });
  return out;
}

host::Rect LoSheet::used_range() {
  require_live();
  host::Rect out;
  guarded("无法取得已用区域", [&] {
    auto cursor = sheet_->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    auto a =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    out = {a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1};
  });
  return out;
}

std::pair<std::int32_t, std::int32_t> LoSheet::last_cell() {
  host::Rect u = used_range();
  return {u.bottom, u.right};
}

// --- selection and clipboard -----------------------------------------------------

void LoSheet::select_range(const host::Rect& r) {
  selection_ = clamp(r);
  if (selection_.right >= clamp(host::Rect::all()).right) selection_.right = host::kMaxCols;
}

host::Rect LoSheet::selection() {
  return selection_;
}

std::pair<std::int32_t, std::int32_t> LoSheet::active_cell() {
  return {selection_.top, selection_.left};
}

void LoSheet::copy(const host::Rect& r) {
  book_.app().clipboard() = Clipboard{this, clamp(r), false};
}

void LoSheet::cut(const host::Rect& r) {
  book_.app().clipboard() = Clipboard{this, clamp(r), true};
}

void LoSheet::paste_all(LoSheet& source, const host::Rect& from, std::int32_t row, std::int32_t col,
                        bool move) {
  Reference<css::sheet::XCellRangeMovement> mover(sheet_, UNO_QUERY_THROW);
  auto dest = cell_address(index(), row, col);
  if (&source.book_ == &book_) {
    if (move) {
      mover->moveRange(dest, to_address(from, source.index()));
    } else {
      mover->copyRange(dest, to_address(from, source.index()));
    }
  } else {
    // Across documents: the source sheet comes in as a working copy, its cells are
    // copied from there, and the copy goes again. A whole sheet pasted at A1 takes
    // the copy's place instead, widths, heights and all.
    host::Rect whole = clamp(host::Rect::all());
    const bool whole_sheet = from == whole && row == 1 && col == 1;
    Reference<css::sheet::XSpreadsheets2> sheets(book_.uno_sheets(), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> all(sheets, UNO_QUERY_THROW);
    const sal_Int16 own = index();
    sal_Int32 at = sheets->importSheet(source.book_.doc(), to_ou(source.name()),
                                       static_cast<sal_Int16>(whole_sheet ? own : all->getCount()));
    Reference<css::sheet::XSpreadsheet> copy(all->getByIndex(at), UNO_QUERY_THROW);
    Reference<css::container::XNamed> copy_named(copy, UNO_QUERY_THROW);
    if (whole_sheet) {
      const OUString own_name = to_ou(name());
      bool visible = true;
      props(sheet_)->getPropertyValue("IsVisible") >>= visible;
      // The view moves to the copy before the sheet it shows goes.
      if (auto v = book_.view(); v.is()) v->setActiveSheet(copy);
      book_.uno_sheets()->removeByName(own_name);
      copy_named->setName(own_name);
      props(copy)->setPropertyValue("IsVisible", Any(visible));
      sheet_ = copy;
    } else {
      // Only the used part of the source carries anything.
      auto [last_row, last_col] = source.last_cell();
      host::Rect part = from;
      part.bottom = std::min(part.bottom, last_row);
      part.right = std::min(part.right, last_col);
      if (part.top <= part.bottom && part.left <= part.right)
        mover->copyRange(cell_address(index(), row, col),
                         to_address(part, static_cast<sal_Int16>(at)));
      // Whole columns bring their widths.
      if (from.top == 1 && from.bottom == whole.bottom) {
        Reference<css::table::XColumnRowRange> src_cr(copy, UNO_QUERY_THROW),
            dst_cr(sheet_, UNO_QUERY_THROW);
        auto sc = src_cr->getColumns();
        auto dc = dst_cr->getColumns();
        for (std::int32_t c = from.left; c <= std::min(from.right, last_col); ++c) {
          Props sp = props(sc->getByIndex(c - 1).get<Reference<css::uno::XInterface>>());
          Props dp =
              props(dc->getByIndex(col - 1 + c - from.left).get<Reference<css::uno::XInterface>>());
          dp->setPropertyValue("Width", sp->getPropertyValue("Width"));
        }
      }
      book_.uno_sheets()->removeByName(copy_named->getName());
    }
    if (move) source.clear_contents(from);
  }
}

void LoSheet::paste(std::int32_t row, std::int32_t col, host::PasteKind kind) {
  require_live();
  auto& clip = book_.app().clipboard();
  if (!clip || !clip->sheet || clip->sheet->removed())
    throw host::HostError("Worksheet 类的 Paste 方法无效：剪贴板中没有复制的区域");
  const Clipboard c = *clip;
  const host::Rect& from = c.rect;
  host::Rect to{row, col, row + from.row_count() - 1, col + from.col_count() - 1};
  guarded("无法粘贴到 " + host::address_of(host::Rect::cell(row, col)), [&] {
    switch (kind) {
      case host::PasteKind::Values: {
        // Only the used part of the copied rectangle carries values.
        auto [last_row, last_col] = c.sheet->last_cell();
        host::Rect part = from;
        part.bottom = std::min(part.bottom, last_row);
        part.right = std::min(part.right, last_col);
        if (part.top > part.bottom || part.left > part.right) break;
        host::Grid g = c.sheet->values(part);
        put_grid({row, col, row + g.rows - 1, col + g.cols - 1}, g, false);
        break;
      }
      case host::PasteKind::Formulas: {
        auto f = Reference<css::sheet::XCellRangeFormula>(c.sheet->range(from), UNO_QUERY_THROW)
                     ->getFormulaArray();
        Reference<css::sheet::XCellRangeFormula>(range(to), UNO_QUERY_THROW)->setFormulaArray(f);
        break;
      }
      case host::PasteKind::Formats: {
        Reference<css::sheet::XCellRangeFormula> dest(range(to), UNO_QUERY_THROW);
        auto kept = dest->getFormulaArray();
        paste_all(*c.sheet, from, row, col, false);
        dest->setFormulaArray(kept);
        break;
      }
      case host::PasteKind::ColumnWidths: {
        for (std::int32_t i = 0; i < from.col_count(); ++i)
          set_column_width(col + i, c.sheet->column_width(from.left + i));
        break;
      }
      case host::PasteKind::All:
        paste_all(*c.sheet, from, row, col, c.cut);
        break;
    }
  });
  if (c.cut) clip.reset();
}

void LoSheet::insert_cut_columns(std::int32_t col) {
  require_live();
  auto& clip = book_.app().clipboard();
  host::Rect whole = clamp(host::Rect::all());
  if (!clip || !clip->cut || clip->sheet != this || clip->rect.top != 1 ||
      clip->rect.bottom != whole.bottom)
    throw host::HostError("Range 类的 Insert 方法无效：没有剪切的整列");
  host::Rect src = clip->rect;
  const std::int32_t n = src.col_count();
  guarded("无法插入剪切的列", [&] {
    if (col >= src.left && col <= src.right + 1) return;  // already there
    Reference<css::table::XColumnRowRange> cr(sheet_, UNO_QUERY_THROW);
    std::vector<Any> widths;
    for (std::int32_t c = src.left; c <= src.right; ++c)
      widths.push_back(
          props(cr->getColumns()->getByIndex(c - 1).get<Reference<css::uno::XInterface>>())
              ->getPropertyValue("Width"));
    cr->getColumns()->insertByIndex(col - 1, n);
    if (src.left >= col) {
      src.left += n;
      src.right += n;
    }
    Reference<css::sheet::XCellRangeMovement>(sheet_, UNO_QUERY_THROW)
        ->moveRange(cell_address(index(), 1, col), to_address(src, index()));
    for (std::int32_t i = 0; i < n; ++i)
      props(cr->getColumns()->getByIndex(col - 1 + i).get<Reference<css::uno::XInterface>>())
          ->setPropertyValue("Width", widths[static_cast<std::size_t>(i)]);
    cr->getColumns()->removeByIndex(src.left - 1, n);
  });
  clip.reset();
}

// --- structure -------------------------------------------------------------------

void LoSheet::insert(const host::Rect& r_in, host::Shift shift) {
  require_live();
  host::Rect r = clamp(r_in), whole = clamp(host::Rect::all());
  using namespace css::sheet;
  CellInsertMode mode = shift == host::Shift::Right ? CellInsertMode_RIGHT : CellInsertMode_DOWN;
  if (r.left == 1 && r.right == whole.right) mode = CellInsertMode_ROWS;
  if (r.top == 1 && r.bottom == whole.bottom) mode = CellInsertMode_COLUMNS;
  guarded("无法插入 " + host::address_of(r_in), [&] {
    Reference<XCellRangeMovement>(sheet_, UNO_QUERY_THROW)
        ->insertCells(to_address(r, index()), mode);
  });
}

void LoSheet::remove(const host::Rect& r_in, host::Shift shift) {
  require_live();
  host::Rect r = clamp(r_in), whole = clamp(host::Rect::all());
  using namespace css::sheet;
  CellDeleteMode mode = shift == host::Shift::Left ? CellDeleteMode_LEFT : CellDeleteMode_UP;
  if (r.left == 1 && r.right == whole.right) mode = CellDeleteMode_ROWS;
  if (r.top == 1 && r.bottom == whole.bottom) mode = CellDeleteMode_COLUMNS;
  guarded("无法删除 " + host::address_of(r_in), [&] {
    Reference<XCellRangeMovement>(sheet_, UNO_QUERY_THROW)
        ->removeRange(to_address(r, index()), mode);
  });
}

void LoSheet::delete_rows(const std::vector<std::int32_t>& rows_in) {
  require_live();
  std::vector<std::int32_t> rows = rows_in;
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  guarded("无法删除行", [&] {
    auto table_rows = Reference<css::table::XColumnRowRange>(sheet_, UNO_QUERY_THROW)->getRows();
    // Runs of neighbouring rows go in one call, from the bottom up.
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t j = i;
      while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1) ++j;
      table_rows->removeByIndex(rows[j] - 1, static_cast<sal_Int32>(j - i + 1));
      i = j + 1;
    }
  });
}

void LoSheet::insert_rows_before(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& at_count) {
  require_live();
  auto sorted = at_count;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
  guarded("无法插入行", [&] {
    auto table_rows = Reference<css::table::XColumnRowRange>(sheet_, UNO_QUERY_THROW)->getRows();
    for (auto [row, count] : sorted)
      if (count > 0) table_rows->insertByIndex(row - 1, count);
  });
}

void LoSheet::clear_contents(const host::Rect& r) {
  namespace f = css::sheet::CellFlags;
  guarded("无法清除内容", [&] {
    Reference<css::sheet::XSheetOperation>(range(r), UNO_QUERY_THROW)
        ->clearContents(f::VALUE | f::DATETIME | f::STRING | f::FORMULA);
  });
}

void LoSheet::clear_comments(const host::Rect& r) {
  guarded("无法清除批注", [&] {
    Reference<css::sheet::XSheetOperation>(range(r), UNO_QUERY_THROW)
        ->clearContents(css::sheet::CellFlags::ANNOTATION);
  });
}

void LoSheet::fill_down(const host::Rect& r) {
  guarded("无法向下填充", [&] {
    Reference<css::sheet::XCellSeries>(range(r), UNO_QUERY_THROW)
        ->fillSeries(css::sheet::FillDirection_TO_BOTTOM, css::sheet::FillMode_SIMPLE,
                     css::sheet::FillDateMode_FILL_DATE_DAY, 0, 0);
  });
}

void LoSheet::fill_right(const host::Rect& r) {
  guarded("无法向右填充", [&] {
    Reference<css::sheet::XCellSeries>(range(r), UNO_QUERY_THROW)
        ->fillSeries(css::sheet::FillDirection_TO_RIGHT, css::sheet::FillMode_SIMPLE,
                     css::sheet::FillDateMode_FILL_DATE_DAY, 0, 0);
  });
}

void LoSheet::auto_fill(const host::Rect& source, const host::Rect& target) {
  guarded("无法自动填充", [&] {
    bool down = target.col_count() == source.col_count();
    Reference<css::sheet::XCellSeries>(range(target), UNO_QUERY_THROW)
        ->fillAuto(down ? css::sheet::FillDirection_TO_BOTTOM : css::sheet::FillDirection_TO_RIGHT,
                   down ? source.row_count() : source.col_count());
  });
}

void LoSheet::data_series(const host::Rect& r, bool by_columns, double step,
                          std::optional<double> stop) {
  guarded("无法填充序列", [&] {
    Reference<css::sheet::XCellSeries>(range(r), UNO_QUERY_THROW)
        ->fillSeries(
            by_columns ? css::sheet::FillDirection_TO_BOTTOM : css::sheet::FillDirection_TO_RIGHT,
            css::sheet::FillMode_LINEAR, css::sheet::FillDateMode_FILL_DATE_DAY, step,
            stop.value_or(1e307));
  });
}

int LoSheet::replace(const host::Rect& r_in, const std::string& what,
                     const std::string& replacement, bool whole_cell, bool match_case) {
  // The texts are the platform's: formulas are searched as the platform writes them
  // ("设置!F21", not this host's "$设置.F21"), so the replacing is done here, over the
  // formulas in that notation, the texts and the numbers in General form. Every change
  // is worked out first: a replacement that breaks a formula changes nothing.
  require_live();
  host::Rect r = clamp(r_in);
  auto [last_row, last_col] = last_cell();
  r.bottom = std::min(r.bottom, last_row);
  r.right = std::min(r.right, last_col);
  if (r.top > r.bottom || r.left > r.right) return 0;
  struct Change {
    Reference<css::table::XCell> cell;
    std::optional<Sequence<css::sheet::FormulaToken>> tokens;
    host::Value value;
  };
  std::vector<Change> changes;
  guarded("无法替换", [&] {
    auto parser = book_.parser(false);
    const host::Grid g = values(r);
    for (std::int32_t i = 0; i < g.rows; ++i) {
      for (std::int32_t j = 0; j < g.cols; ++j) {
        const std::int32_t row = r.top + i, col = r.left + j;
        auto cell = sheet_->getCellByPosition(col - 1, row - 1);
        if (cell->getType() == css::table::CellContentType_FORMULA) {
          std::string text = *formula_a1(row, col);
          auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
          if (!out) continue;
          auto at = cell_address(index(), row, col);
          auto tokens = parser->parseFormula(to_ou(strip_equals(*out)), at);
          Change c{cell, tokens, {}};
          changes.push_back(std::move(c));
          continue;
        }
        const host::Value& v = g.at(i, j);
        if (!v.is_number() && !(v.is_text() && !v.text().empty())) continue;
        std::string text = v.as_text();
        auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
        if (!out) continue;
        host::Value nv(*out);
        if (v.is_number()) {
          char* end = nullptr;
          double d = std::strtod(out->c_str(), &end);
          if (!out->empty() && end && *end == '\0') nv = host::Value(d);
        }
        changes.push_back({cell, std::nullopt, nv});
      }
    }
    for (Change& c : changes) {
      if (c.tokens) {
        Reference<css::sheet::XFormulaTokens>(c.cell, UNO_QUERY_THROW)->setTokens(*c.tokens);
      } else if (c.value.is_number()) {
        c.cell->setValue(c.value.number());
      } else {
        Reference<css::text::XText>(c.cell, UNO_QUERY_THROW)->setString(to_ou(c.value.text()));
      }
    }
  });
  return static_cast<int>(changes.size());
}

void LoSheet::sort(const host::Rect& r_in, const host::SortOptions& o) {
  require_live();
  if (o.keys.empty() || o.keys.size() > 3) throw host::HostError("排序必须指定一到三个关键字");
  host::Rect r = clamp(r_in);
  host::Rect used = used_range();
  r.bottom = std::min(r.bottom, std::max(used.bottom, r.top));
  r.right = std::min(r.right, std::max(used.right, r.left));
  const bool rows = o.top_to_bottom;
  if (o.header) (rows ? r.top : r.left) += 1;
  if (r.top > r.bottom || r.left > r.right) return;
  for (const auto& k : o.keys) {
    bool inside = rows ? (k.index >= r_in.left && k.index <= r_in.right)
                       : (k.index >= r_in.top && k.index <= r_in.bottom);
    if (!inside)
      throw host::HostError(
          "排序引用无效。请确定它在要排序的数据内，并且第一个“排序依据”框不为空。");
  }
  // The order comes from this system's collation; LibreOffice then moves the lines by
  // a helper line of positions, so formats and formulas travel as its own sort moves them.
  const std::int32_t n = rows ? r.row_count() : r.col_count();
  const std::size_t nk = o.keys.size();
  std::vector<engine::SortKeyValue> keys(static_cast<std::size_t>(n) * nk);
  for (std::size_t k = 0; k < nk; ++k) {
    host::Rect line = rows ? host::Rect{r.top, o.keys[k].index, r.bottom, o.keys[k].index}
                           : host::Rect{o.keys[k].index, r.left, o.keys[k].index, r.right};
    host::Grid g = values(line);
    for (std::int32_t i = 0; i < n; ++i)
      keys[static_cast<std::size_t>(i) * nk + k] =
          make_key(g.cells[static_cast<std::size_t>(i)], o.match_case);
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    for (std::size_t k = 0; k < nk; ++k) {
      const auto& ka = keys[static_cast<std::size_t>(a) * nk + k];
      const auto& kb = keys[static_cast<std::size_t>(b) * nk + k];
      bool blank_a = ka.rank == 4, blank_b = kb.rank == 4;
      if (blank_a != blank_b) return blank_b;
      if (blank_a) continue;
      int c = engine::compare_sort_keys(ka, kb);
      if (c == 0) continue;
      return o.keys[k].descending ? c > 0 : c < 0;
    }
    return false;
  });
  bool moved = false;
  for (std::int32_t i = 0; i < n && !moved; ++i) moved = order[static_cast<std::size_t>(i)] != i;
  if (!moved) return;
  std::vector<double> position(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    position[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;

  guarded("无法排序", [&] {
    Reference<css::table::XColumnRowRange> cr(sheet_, UNO_QUERY_THROW);
    host::Rect with_helper = r;
    Sequence<Sequence<Any>> helper;
    if (rows) {
      cr->getColumns()->insertByIndex(r.right, 1);
      with_helper.right = r.right + 1;
      helper = Sequence<Sequence<Any>>(n);
      for (std::int32_t i = 0; i < n; ++i)
        helper.getArray()[i] = seq<Any>({Any(position[static_cast<std::size_t>(i)])});
      Reference<css::sheet::XCellRangeData>(range({r.top, r.right + 1, r.bottom, r.right + 1}),
                                            UNO_QUERY_THROW)
          ->setDataArray(helper);
    } else {
      cr->getRows()->insertByIndex(r.bottom, 1);
      with_helper.bottom = r.bottom + 1;
      Sequence<Any> line(n);
      for (std::int32_t i = 0; i < n; ++i)
        line.getArray()[i] = Any(position[static_cast<std::size_t>(i)]);
      helper = seq<Sequence<Any>>({line});
      Reference<css::sheet::XCellRangeData>(range({r.bottom + 1, r.left, r.bottom + 1, r.right}),
                                            UNO_QUERY_THROW)
          ->setDataArray(helper);
    }
    Reference<css::util::XSortable> sortable(range(with_helper), UNO_QUERY_THROW);
    css::table::TableSortField field;
    field.Field = rows ? r.col_count() : r.row_count();
    field.IsAscending = true;
    field.FieldType = css::table::TableSortFieldType_NUMERIC;
    Sequence<css::beans::PropertyValue> desc = seq<css::beans::PropertyValue>(
        {css::beans::PropertyValue("SortFields", 0, Any(seq<css::table::TableSortField>({field})),
                                   css::beans::PropertyState_DIRECT_VALUE),
         css::beans::PropertyValue("ContainsHeader", 0, Any(false),
                                   css::beans::PropertyState_DIRECT_VALUE),
         css::beans::PropertyValue("IsSortColumns", 0, Any(!rows),
                                   css::beans::PropertyState_DIRECT_VALUE),
         css::beans::PropertyValue("BindFormatsToContent", 0, Any(true),
                                   css::beans::PropertyState_DIRECT_VALUE)});
    sortable->sort(desc);
    if (rows) {
      cr->getColumns()->removeByIndex(r.right, 1);
    } else {
      cr->getRows()->removeByIndex(r.bottom, 1);
    }
  });
}

void LoSheet::set_comment(std::int32_t row, std::int32_t col, const std::string& text) {
  guarded("无法添加批注", [&] {
    auto notes =
        Reference<css::sheet::XSheetAnnotationsSupplier>(sheet_, UNO_QUERY_THROW)->getAnnotations();
    notes->insertNew(cell_address(index(), row, col), to_ou(text));
  });
}

std::optional<std::string> LoSheet::comment(std::int32_t row, std::int32_t col) {
  std::optional<std::string> out;
  guarded("无法读取批注", [&] {
    Reference<css::sheet::XSheetAnnotationAnchor> anchor(
        sheet_->getCellByPosition(col - 1, row - 1), UNO_QUERY_THROW);
    auto note = anchor->getAnnotation();
    std::string t = to_utf8(Reference<css::text::XSimpleText>(note, UNO_QUERY_THROW)->getString());
    if (!t.empty()) out = t;
  });
  return out;
}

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

void LoSheet::set_list_validation(const host::Rect& r, const std::vector<std::string>& choices,
                                  const std::string& error_title,
                                  const std::string& error_message) {
  guarded("无法设置数据有效性", [&] {
    Props p = props(range(r));
    Props v(p->getPropertyValue("Validation"), UNO_QUERY_THROW);
    // The list as a formula of quoted texts, as this host keeps fixed lists.
    std::string list;
    for (const auto& c : choices) {
      if (!list.empty()) list += ";";
      std::string quoted;
      for (char ch : c) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      list += "\"" + quoted + "\"";
    }
    v->setPropertyValue("Type", Any(css::sheet::ValidationType_LIST));
    v->setPropertyValue("ShowList", Any(css::sheet::TableValidationVisibility::UNSORTED));
    Reference<css::sheet::XSheetCondition>(v, UNO_QUERY_THROW)->setFormula1(to_ou(list));
    v->setPropertyValue("ShowErrorMessage", Any(true));
    v->setPropertyValue("ErrorTitle", Any(to_ou(error_title)));
    v->setPropertyValue("ErrorMessage", Any(to_ou(error_message)));
    v->setPropertyValue("ErrorAlertStyle", Any(css::sheet::ValidationAlertStyle_STOP));
    v->setPropertyValue("IgnoreBlankCells", Any(true));
    p->setPropertyValue("Validation", Any(v));
  });
}

std::vector<std::string> LoSheet::list_validation(std::int32_t row, std::int32_t col) {
  std::vector<std::string> out;
  guarded("无法读取数据有效性", [&] {
    Props v(props(sheet_->getCellByPosition(col - 1, row - 1))->getPropertyValue("Validation"),
            UNO_QUERY_THROW);
    css::sheet::ValidationType type = css::sheet::ValidationType_ANY;
    v->getPropertyValue("Type") >>= type;
    if (type != css::sheet::ValidationType_LIST) return;
    std::string f =
        to_utf8(Reference<css::sheet::XSheetCondition>(v, UNO_QUERY_THROW)->getFormula1());
    // "a";"b" -> a, b (a doubled quote inside a text is one quote)
    std::string cur;
    bool in = false, any = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
      char ch = f[i];
      if (in) {
        if (ch == '"' && i + 1 < f.size() && f[i + 1] == '"') {
          cur += '"';
          ++i;
        } else if (ch == '"') {
          in = false;
        } else {
          cur += ch;
        }
      } else if (ch == '"') {
        in = any = true;
      } else if (ch == ';' || ch == ',') {
        out.push_back(cur);
        cur.clear();
      }
    }
    if (any) out.push_back(cur);
  });
  return out;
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

void LoSheet::autofit_columns(std::int32_t first, std::int32_t last) {
  guarded("无法调整列宽", [&] {
    auto cols = Reference<css::table::XColumnRowRange>(range(host::Rect::columns(first, last)),
                                                       UNO_QUERY_THROW)
                    ->getColumns();
    props(cols)->setPropertyValue("OptimalWidth", Any(true));
  });
}

void LoSheet::autofit_rows(std::int32_t first, std::int32_t last) {
  guarded("无法调整行高", [&] {
    auto rows = Reference<css::table::XColumnRowRange>(range(host::Rect::rows(first, last)),
                                                       UNO_QUERY_THROW)
                    ->getRows();
    // Rows are measured only while the workbook allows it, which a command working
    // with the screen off does not (see set_quick_edits): here it asks for it.
    Props doc = props(book_.doc());
    bool allowed = true;
    doc->getPropertyValue("IsAdjustHeightEnabled") >>= allowed;
    if (!allowed) doc->setPropertyValue("IsAdjustHeightEnabled", Any(true));
    props(rows)->setPropertyValue("OptimalHeight", Any(true));
    if (!allowed) doc->setPropertyValue("IsAdjustHeightEnabled", Any(false));
  });
}

double LoSheet::column_width(std::int32_t col) {
  sal_Int32 w = 0;
  guarded("无法读取列宽", [&] { column_props(sheet_, col)->getPropertyValue("Width") >>= w; });
  return hmm_to_width(w);
}

void LoSheet::set_column_width(std::int32_t col, double width) {
  guarded("无法设置列宽",
          [&] { column_props(sheet_, col)->setPropertyValue("Width", Any(width_to_hmm(width))); });
}

double LoSheet::row_height(std::int32_t row) {
  sal_Int32 h = 0;
  guarded("无法读取行高", [&] { row_props(sheet_, row)->getPropertyValue("Height") >>= h; });
  return hmm_to_points(h);
}

void LoSheet::set_row_height(std::int32_t row, double height) {
  guarded("无法设置行高",
          [&] { row_props(sheet_, row)->setPropertyValue("Height", Any(points_to_hmm(height))); });
}

// --- page set-up -----------------------------------------------------------------

host::PageSetup LoSheet::page_setup() {
  require_live();
  host::PageSetup p;
  guarded("无法读取页面设置", [&] {
    p = read_page_setup(book_, *this);
    // The breaks as written, or else as the sheet holds them.
    p.row_breaks = written_page_ ? written_page_->row_breaks : manual_row_breaks(*this);
  });
  if (written_page_) {
    // The header and footer codes as written; this host keeps them as fields.
    p.left_header = written_page_->left_header;
    p.center_header = written_page_->center_header;
    p.right_header = written_page_->right_header;
    p.left_footer = written_page_->left_footer;
    p.center_footer = written_page_->center_footer;
    p.right_footer = written_page_->right_footer;
  }
  return p;
}

void LoSheet::set_page_setup(const host::PageSetup& p) {
  require_live();
  const bool same_texts = written_page_ && written_page_->left_header == p.left_header &&
                          written_page_->center_header == p.center_header &&
                          written_page_->right_header == p.right_header &&
                          written_page_->left_footer == p.left_footer &&
                          written_page_->center_footer == p.center_footer &&
                          written_page_->right_footer == p.right_footer;
  const bool same_breaks = written_page_ ? written_page_->row_breaks == p.row_breaks
                                         : p.row_breaks == page_setup().row_breaks;
  guarded("无法设置页面", [&] { write_page_setup(book_, *this, p, same_texts, same_breaks); });
  written_page_ = p;
}

// --- buttons and background ------------------------------------------------------

host::CommandButton* LoSheet::button(const std::string& n) {
  for (host::CommandButton* b : buttons())
    if (host::same_name(b->name(), n)) return b;
  return nullptr;
}

}  // namespace lo_host

namespace lo_host {

namespace {

constexpr const char* kButtonUrl = "vnd.scorvane:";

// A command button as a form button of the sheet's draw page: its click dispatches
// the button's macro through the extension's protocol handler.
class LoButton : public host::CommandButton {
 public:
  LoButton(Reference<css::drawing::XControlShape> shape) : shape_(std::move(shape)) {}
  std::string name() const override { return text("Name"); }
  std::string caption() const override { return text("Label"); }
  std::string macro() const override { return text("TargetURL").substr(std::strlen(kButtonUrl)); }
  bool visible() const override {
    bool v = true;
    props(shape_)->getPropertyValue("Visible") >>= v;
    return v;
  }
  void set_visible(bool v) override {
    guarded("无法显示或隐藏按钮", [&] { props(shape_)->setPropertyValue("Visible", Any(v)); });
  }
  void set_name(const std::string& n) override {
    guarded("无法给按钮改名",
            [&] { props(shape_->getControl())->setPropertyValue("Name", Any(to_ou(n))); });
  }
  void set_macro(const std::string& m) override {
    guarded("无法指定按钮的宏", [&] {
      props(shape_->getControl())->setPropertyValue("TargetURL", Any(to_ou(kButtonUrl + m)));
    });
  }
  const Reference<css::drawing::XControlShape>& shape() const { return shape_; }

 private:
  Reference<css::drawing::XControlShape> shape_;
  std::string text(const char* property) const {
    OUString v;
    props(shape_->getControl())->getPropertyValue(OUString::createFromAscii(property)) >>= v;
    return to_utf8(v);
  }
};

bool is_scorvane_button(const Reference<css::drawing::XControlShape>& shape) {
  if (!shape.is() || !shape->getControl().is()) return false;
  Props model(shape->getControl(), UNO_QUERY);
  if (!model.is() || !model->getPropertySetInfo()->hasPropertyByName("TargetURL")) return false;
  OUString url;
  model->getPropertyValue("TargetURL") >>= url;
  return url.startsWith("vnd.scorvane:");
}

}  // namespace

std::vector<host::CommandButton*> LoSheet::buttons() {
  require_live();
  // The draw page is the truth: buttons come and go with their shapes.
  std::vector<host::CommandButton*> out;
  guarded("无法读取按钮", [&] {
    Reference<css::drawing::XDrawPageSupplier> dps(sheet_, UNO_QUERY_THROW);
    auto page = dps->getDrawPage();
    std::vector<std::unique_ptr<host::CommandButton>> now;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
      Reference<css::drawing::XControlShape> shape(page->getByIndex(i), UNO_QUERY);
      if (!is_scorvane_button(shape)) continue;
      auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](const auto& b) {
        return b && static_cast<LoButton&>(*b).shape() == shape;
      });
      if (it != buttons_.end()) {
        now.push_back(std::move(*it));
      } else {
        now.push_back(std::make_unique<LoButton>(shape));
      }
    }
    buttons_ = std::move(now);
    for (auto& b : buttons_) out.push_back(b.get());
  });
  return out;
}

host::CommandButton& LoSheet::add_button(const std::string& name, const std::string& caption,
                                         const std::string& macro, bool visible) {
  if (button(name)) throw host::HostError("工作表上已有按钮“" + name + "”");
  guarded("无法添加按钮“" + caption + "”", [&] {
    Reference<css::lang::XMultiServiceFactory> f(book_.doc(), UNO_QUERY_THROW);
    Props model(f->createInstance("com.sun.star.form.component.CommandButton"), UNO_QUERY_THROW);
    model->setPropertyValue("Name", Any(to_ou(name)));
    model->setPropertyValue("Label", Any(to_ou(caption)));
    model->setPropertyValue("ButtonType", Any(css::form::FormButtonType_URL));
    model->setPropertyValue("TargetURL", Any(to_ou(kButtonUrl + macro)));
    Reference<css::drawing::XControlShape> shape(
        f->createInstance("com.sun.star.drawing.ControlShape"), UNO_QUERY_THROW);
    auto page = Reference<css::drawing::XDrawPageSupplier>(sheet_, UNO_QUERY_THROW)->getDrawPage();
    // Beside the sheet's own area, one under the other.
    sal_Int32 n = page->getCount();
    shape->setPosition(css::awt::Point(24000, 1000 + n * 1000));
    shape->setSize(css::awt::Size(5000, 800));
    shape->setControl(Reference<css::awt::XControlModel>(model, UNO_QUERY_THROW));
    page->add(Reference<css::drawing::XShape>(shape, UNO_QUERY_THROW));
    props(shape)->setPropertyValue("Visible", Any(visible));
  });
  host::CommandButton* b = button(name);
  if (!b) throw host::HostError("无法添加按钮“" + caption + "”");
  return *b;
}

bool LoSheet::adopt_button(const std::string& name, const std::string& caption,
                           const std::string& macro, bool visible) {
  require_live();
  bool adopted = false;
  guarded("无法添加按钮“" + caption + "”", [&] {
    auto page = Reference<css::drawing::XDrawPageSupplier>(sheet_, UNO_QUERY_THROW)->getDrawPage();
    for (sal_Int32 i = 0; i < page->getCount() && !adopted; ++i) {
      Reference<css::drawing::XControlShape> shape(page->getByIndex(i), UNO_QUERY);
      if (!shape.is() || is_scorvane_button(shape)) continue;
      Props model(shape->getControl(), UNO_QUERY);
      if (!model.is() || !model->getPropertySetInfo()->hasPropertyByName("TargetURL")) continue;
      OUString label;
      model->getPropertyValue("Label") >>= label;
      if (to_utf8(label) != caption) continue;
      // The click dispatches the macro through the protocol handler, and nothing else:
      // whatever script the file bound to the button goes.
      Reference<css::container::XChild> child(model, UNO_QUERY);
      Reference<css::script::XEventAttacherManager> events(
          child.is() ? child->getParent() : Reference<css::uno::XInterface>(), UNO_QUERY);
      Reference<css::container::XIndexAccess> form(events, UNO_QUERY);
      for (sal_Int32 k = 0; form.is() && k < form->getCount(); ++k)
        if (Reference<css::uno::XInterface>(form->getByIndex(k), UNO_QUERY) ==
            Reference<css::uno::XInterface>(model, UNO_QUERY))
          events->revokeScriptEvents(k);
      model->setPropertyValue("Name", Any(to_ou(name)));
      model->setPropertyValue("ButtonType", Any(css::form::FormButtonType_URL));
      model->setPropertyValue("TargetURL", Any(to_ou(kButtonUrl + macro)));
      props(shape)->setPropertyValue("Visible", Any(visible));
      adopted = true;
    }
  });
  return adopted;
}

void LoSheet::add_chart(const host::ChartSpec& c) {
  require_live();
  draw_chart(*this, c);
  charts_.push_back(c);
}

void LoSheet::set_background(const std::string& image_bytes, const std::string& type) {
  require_live();
  guarded("无法设置工作表背景", [&] { write_background(book_, *this, image_bytes, type); });
}

bool LoSheet::has_background() {
  require_live();
  bool out = false;
  guarded("无法读取工作表背景", [&] { out = read_has_background(book_, *this); });
  return out;
}

}  // namespace lo_host
