// Sorting in this system's order.

#include "lo_host/lo_sheet.hpp"

#include <algorithm>
#include <numeric>

#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/TableSortField.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XSortable.hpp>

#include "engine/collation.hpp"
#include "lo_host/uno_util.hpp"

namespace lo_host {

namespace {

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

}  // namespace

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
    sortable->sort(
        seq({property("SortFields", Any(seq({field}))), property("ContainsHeader", Any(false)),
             property("IsSortColumns", Any(!rows)), property("BindFormatsToContent", Any(true))}));
    if (rows) {
      cr->getColumns()->removeByIndex(r.right, 1);
    } else {
      cr->getRows()->removeByIndex(r.bottom, 1);
    }
  });
}

}  // namespace lo_host
