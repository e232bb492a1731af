// The selection, and copy, cut and paste between sheets and documents.

#include "lo_host/lo_sheet.hpp"

#include <optional>
#include <vector>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>

#include "lo_host/lo_application.hpp"
#include "lo_host/lo_workbook.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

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
      const bool visible = shown_in_calc();
      // A view showing the sheet moves to the copy before the sheet goes.
      if (auto v = book_.view(); v.is() && v->getActiveSheet() == sheet_) v->setActiveSheet(copy);
      book_.uno_sheets()->removeByName(own_name);
      copy_named->setName(own_name);
      props(copy)->setPropertyValue("IsVisible", Any(visible));
      sheet_ = copy;
    } else {
      // Only the used part of the source carries anything.
      const std::optional<host::Rect> part = source.used_part(from);
      if (part)
        mover->copyRange(cell_address(index(), row, col),
                         to_address(*part, static_cast<sal_Int16>(at)));
      // Whole columns bring their widths.
      if (part && from.top == 1 && from.bottom == whole.bottom)
        for (std::int32_t c = part->left; c <= part->right; ++c)
          column_props(sheet_, col + c - from.left)
              ->setPropertyValue("Width", column_props(copy, c)->getPropertyValue("Width"));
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
        const std::optional<host::Rect> part = c.sheet->used_part(from);
        if (!part) break;
        host::Grid g = c.sheet->values(*part);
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
      widths.push_back(column_props(sheet_, c)->getPropertyValue("Width"));
    cr->getColumns()->insertByIndex(col - 1, n);
    if (src.left >= col) {
      src.left += n;
      src.right += n;
    }
    Reference<css::sheet::XCellRangeMovement>(sheet_, UNO_QUERY_THROW)
        ->moveRange(cell_address(index(), 1, col), to_address(src, index()));
    for (std::int32_t i = 0; i < n; ++i)
      column_props(sheet_, col + i)->setPropertyValue("Width", widths[static_cast<std::size_t>(i)]);
    cr->getColumns()->removeByIndex(src.left - 1, n);
  });
  clip.reset();
}

}  // namespace lo_host
