// Sorting a rectangle by up to three keys: stable, blanks last in either order,
// numbers before text before booleans before errors, text in pinyin order.
#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>

#include "engine/application.hpp"
#include "engine/collation.hpp"
#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/verbatim_edits.hpp"

namespace engine {

namespace {

using KeyValue = SortKeyValue;

// Collation keys of the texts met so far in one sort: sorted lines often repeat a text
// (a class name on every row of its class), and the key is the costly part.
using KeyMemo = std::unordered_map<std::string, std::string>;

KeyValue make_key(const Value& v, bool match_case, KeyMemo& memo) {
  KeyValue k;
  switch (v.type()) {
    case Value::Type::Number:
      k.rank = 0;
      k.number = v.number();
      break;
    case Value::Type::Text:
      if (v.text().empty()) break;  // an empty text sorts as a blank
      k.rank = 1;
      if (auto it = memo.find(v.text()); it != memo.end()) {
        k.text_key = it->second;
      } else {
        k.text_key = sort_key(v.text(), match_case);
        memo.emplace(v.text(), k.text_key);
      }
      break;
    case Value::Type::Bool:
      k.rank = 2;
      k.number = v.boolean_value() ? 1 : 0;
      break;
    case Value::Type::Error:
      k.rank = 3;
      k.number = static_cast<double>(v.error_code());
      break;
    case Value::Type::Empty:
      break;
  }
  return k;
}

}  // namespace

void Sheet::sort(const Rect& r_in, const SortSpec& spec) {
  check_rect(r_in);
  require_writable(r_in);
  if (spec.keys.empty() || spec.keys.size() > 3) throw Error("排序必须指定一到三个关键字");
  Rect r = r_in;
  // Only the stored part of the rectangle can move.
  Rect used = used_range();
  r.bottom = std::min(r.bottom, std::max(used.bottom, r.top));
  r.right = std::min(r.right, std::max(used.right, r.left));
  const bool rows = spec.top_to_bottom;
  if (spec.header) {
    if (rows) {
      ++r.top;
    } else {
      ++r.left;
    }
  }
  if (r.top > r.bottom || r.left > r.right) return;
  for (const SortKey& k : spec.keys) {
    bool inside = rows ? (k.index >= r_in.left && k.index <= r_in.right)
                       : (k.index >= r_in.top && k.index <= r_in.bottom);
    if (!inside)
      throw Error("排序引用无效。请确定它在要排序的数据内，并且第一个“排序依据”框不为空。");
  }
  const std::int32_t n = rows ? r.rows() : r.cols();
  const std::size_t nkeys = spec.keys.size();
  std::vector<KeyValue> keys(static_cast<std::size_t>(n) * nkeys);
  KeyMemo memo;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      Value v = rows ? value(r.top + i, spec.keys[k].index) : value(spec.keys[k].index, r.left + i);
      keys[static_cast<std::size_t>(i) * nkeys + k] = make_key(v, spec.match_case, memo);
    }
  }
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      const KeyValue& ka = keys[static_cast<std::size_t>(a) * nkeys + k];
      const KeyValue& kb = keys[static_cast<std::size_t>(b) * nkeys + k];
      bool blank_a = ka.rank == 4, blank_b = kb.rank == 4;
      if (blank_a != blank_b) return blank_b;  // blanks last in both directions
      if (blank_a) continue;
      int c = compare_sort_keys(ka, kb);
      if (c == 0) continue;
      return spec.keys[k].order == SortOrder::Ascending ? c < 0 : c > 0;
    }
    return false;
  });
  bool moved_any = false;
  for (std::int32_t i = 0; i < n && !moved_any; ++i)
    moved_any = order[static_cast<std::size_t>(i)] != i;
  if (!moved_any) return;

  // Take out the cells of every line, then put them back in the new order.
  Impl& im = *impl_;
  struct Taken {
    std::int32_t along;  // offset of the cell inside its line
    CellEntry entry;
  };
  std::vector<std::vector<Taken>> lines(static_cast<std::size_t>(n));
  if (rows) {
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t row = r.top + i;
      if (static_cast<std::size_t>(row) > im.rows.size()) break;
      auto& cells = im.rows[row - 1].cells;
      auto keep = cells.begin();
      for (auto& e : cells) {
        if (e.col() >= r.left && e.col() <= r.right) {
          lines[i].push_back({e.col(), e});
        } else {
          *keep++ = e;
        }
      }
      cells.erase(keep, cells.end());
    }
  } else {
    for (std::int32_t row = r.top; row <= std::min<std::int32_t>(r.bottom, im.rows.size()); ++row) {
      auto& cells = im.rows[row - 1].cells;
      auto keep = cells.begin();
      for (auto& e : cells) {
        if (e.col() >= r.left && e.col() <= r.right) {
          lines[e.col() - r.left].push_back({row, e});
        } else {
          *keep++ = e;
        }
      }
      cells.erase(keep, cells.end());
    }
  }
  auto comments = comments_;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t from_line = order[static_cast<std::size_t>(i)];
    for (Taken& t : lines[static_cast<std::size_t>(from_line)]) {
      CellPos from =
          rows ? CellPos{r.top + from_line, t.along} : CellPos{t.along, r.left + from_line};
      CellPos to = rows ? CellPos{r.top + i, t.along} : CellPos{t.along, r.left + i};
      if (t.entry.kind == CellKind::Formula) {
        FormulaSlot& slot = im.slots[t.entry.data.id];
        slot.formula = formula::moved(slot.formula, from, to);
        note_verbatim_moved(*this, *slot.formula, from, to);
      }
      if (static_cast<std::size_t>(to.row) > im.rows.size()) im.rows.resize(to.row);
      auto& cells = im.rows[to.row - 1].cells;
      auto it = std::lower_bound(cells.begin(), cells.end(), to.col - 1,
                                 [](const CellEntry& c, int c0) { return c.col0 < c0; });
      t.entry.col0 = static_cast<std::uint16_t>(to.col - 1);
      cells.insert(it, t.entry);
    }
  }
  // Comments travel with their cells.
  std::map<std::pair<std::int32_t, std::int32_t>, Comment> moved;
  std::vector<std::int32_t> where(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    where[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
  for (auto& [pos, c] : comments) {
    if (!r.contains(pos.first, pos.second)) {
      moved[pos] = c;
      continue;
    }
    if (rows) {
      moved[{r.top + where[static_cast<std::size_t>(pos.first - r.top)], pos.second}] = c;
    } else {
      moved[{pos.first, r.left + where[static_cast<std::size_t>(pos.second - r.left)]}] = c;
    }
  }
  comments_.swap(moved);
  // So do links on one line of the range.
  const std::int32_t first = rows ? r.top : r.left;
  for (Hyperlink& h : hyperlinks) {
    if (!r.contains(h.ref.top, h.ref.left) || !r.contains(h.ref.bottom, h.ref.right)) continue;
    std::int32_t& a = rows ? h.ref.top : h.ref.left;
    std::int32_t& b = rows ? h.ref.bottom : h.ref.right;
    if (a == b) a = b = first + where[static_cast<std::size_t>(a - first)];
  }
  // Objects over the range beyond its stored cells go with their lines too.
  const Rect over = rows ? Rect{r.top, r_in.left, r.bottom, r_in.right}
                         : Rect{r_in.top, r.left, r_in.bottom, r.right};
  sort_anchors(drawing.anchors, over, rows, where);
  sort_anchors(legacy_objects.anchors, over, rows, where);
  im.trim();
  changed();
}

}  // namespace engine
