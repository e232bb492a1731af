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

// A line's key in one sort column: the type's rank (0 number, 1 text, 2 boolean,
// 3 error, 4 blank) and a number to order lines of that rank by. A text's number is its
// place among the distinct collation keys of the sort, so comparing lines compares
// numbers only.
struct LineKey {
  std::uint8_t rank = 4;
  double number = 0;
};

// The texts of one sort and their collation keys, met in any order.
class TextPlaces {
 public:
  explicit TextPlaces(bool match_case) : match_case_(match_case) {}
  // The index of `text`'s key; the same text, or one with the same key, gets the same
  // place once places() has run.
  std::uint32_t index(const std::string& text) {
    // Sorted lines often repeat the text of the line before (a class on every row).
    if (last_ && *last_ == text) return last_index_;
    auto [it, fresh] = memo_.try_emplace(text, static_cast<std::uint32_t>(keys_.size()));
    if (fresh) keys_.push_back(sort_key(text, match_case_));
    last_ = &it->first;
    last_index_ = it->second;
    return it->second;
  }
  // For each index, its place in collation order; equal keys share a place.
  std::vector<std::uint32_t> places() const {
    std::vector<std::uint32_t> by_key(keys_.size());
    std::iota(by_key.begin(), by_key.end(), 0u);
    std::sort(by_key.begin(), by_key.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
    std::vector<std::uint32_t> place(keys_.size());
    std::uint32_t p = 0;
    for (std::size_t i = 0; i < by_key.size(); ++i) {
      if (i > 0 && keys_[by_key[i]] != keys_[by_key[i - 1]]) ++p;
      place[by_key[i]] = p;
    }
    return place;
  }

 private:
  bool match_case_;
  std::unordered_map<std::string, std::uint32_t> memo_;  // node keys stay put
  std::vector<std::string> keys_;
  const std::string* last_ = nullptr;
  std::uint32_t last_index_ = 0;
};

LineKey make_key(const Value& v, TextPlaces& texts) {
  LineKey k;
  switch (v.type()) {
    case Value::Type::Number:
      k.rank = 0;
      k.number = v.number();
      break;
    case Value::Type::Text:
      if (v.text().empty()) break;  // an empty text sorts as a blank
      k.rank = 1;
      k.number = texts.index(v.text());  // a place once all texts are known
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

// A formula moved from one cell to another by the sort.
void move_formula(const Sheet& s, Sheet::Impl& im, const CellEntry& e, CellPos from, CellPos to) {
  FormulaSlot& slot = im.slots[e.data.id];
  slot.formula = formula::sorted(slot.formula, from, to);
  note_verbatim_moved(s, *slot.formula, from, to);
}

// When no moving row has a cell outside the range, the rows themselves trade places
// (their cell vectors move, no cell is copied). False, with nothing moved, otherwise.
bool move_whole_rows(const Sheet& s, Sheet::Impl& im, const Rect& r,
                     const std::vector<std::int32_t>& order) {
  const auto n = static_cast<std::size_t>(r.rows());
  if (static_cast<std::size_t>(r.bottom) > im.rows.size()) return false;
  auto row_at = [&](std::size_t i) -> Row& {
    return im.rows[static_cast<std::size_t>(r.top - 1) + i];
  };
  for (std::size_t i = 0; i < n; ++i) {
    const auto& cells = row_at(i).cells;
    if (order[i] == static_cast<std::int32_t>(i) || cells.empty()) continue;
    if (cells.front().col() < r.left || cells.back().col() > r.right) return false;
  }
  std::vector<Row> moving;
  moving.reserve(n);
  for (std::size_t i = 0; i < n; ++i) moving.push_back(std::move(row_at(i)));
  std::vector<std::size_t> where(n);
  for (std::size_t i = 0; i < n; ++i) {
    row_at(i) = std::move(moving[static_cast<std::size_t>(order[i])]);
    where[static_cast<std::size_t>(order[i])] = i;
  }
  // Formulas in the order of their old rows: their cells and slots lie in memory in that
  // order, so the walk does not jump about a large sheet.
  for (std::size_t from_line = 0; from_line < n; ++from_line) {
    const std::size_t i = where[from_line];
    if (from_line == i) continue;
    const std::int32_t from_row = r.top + static_cast<std::int32_t>(from_line);
    const std::int32_t to_row = r.top + static_cast<std::int32_t>(i);
    for (const CellEntry& e : row_at(i).cells)
      if (e.kind == CellKind::Formula)
        move_formula(s, im, e, {from_row, e.col()}, {to_row, e.col()});
  }
  return true;
}

// A row's cells inside the range are one run of its cells (kept in column order): the
// run is lifted out whole and put back whole in its new row. Rows that keep their place
// are left alone.
void move_rows(const Sheet& s, Sheet::Impl& im, const Rect& r,
               const std::vector<std::int32_t>& order) {
  if (move_whole_rows(s, im, r, order)) return;
  const auto n = static_cast<std::size_t>(r.rows());
  auto run_in = [&](std::vector<CellEntry>& cells) {
    auto lo = std::lower_bound(cells.begin(), cells.end(), r.left - 1,
                               [](const CellEntry& e, int c0) { return e.col0 < c0; });
    auto hi = std::lower_bound(lo, cells.end(), r.right,
                               [](const CellEntry& e, int c0) { return e.col0 < c0; });
    return std::pair{lo, hi};
  };
  std::vector<CellEntry> taken;
  std::vector<std::size_t> start(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = taken.size();
    const std::size_t row0 = static_cast<std::size_t>(r.top - 1) + i;
    if (order[i] == static_cast<std::int32_t>(i) || row0 >= im.rows.size()) continue;
    auto& cells = im.rows[row0].cells;
    auto [lo, hi] = run_in(cells);
    taken.insert(taken.end(), lo, hi);
    cells.erase(lo, hi);
  }
  start[n] = taken.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto from_line = static_cast<std::size_t>(order[i]);
    if (from_line == i || start[from_line] == start[from_line + 1]) continue;
    const std::int32_t from_row = r.top + static_cast<std::int32_t>(from_line);
    const std::int32_t to_row = r.top + static_cast<std::int32_t>(i);
    const auto first = taken.begin() + static_cast<std::ptrdiff_t>(start[from_line]);
    const auto last = taken.begin() + static_cast<std::ptrdiff_t>(start[from_line + 1]);
    for (auto it = first; it != last; ++it)
      if (it->kind == CellKind::Formula)
        move_formula(s, im, *it, {from_row, it->col()}, {to_row, it->col()});
    if (static_cast<std::size_t>(to_row) > im.rows.size()) im.rows.resize(to_row);
    auto& cells = im.rows[static_cast<std::size_t>(to_row - 1)].cells;
    cells.insert(run_in(cells).first, first, last);
  }
}

// Columns: each cell of a line goes to its own row.
void move_columns(const Sheet& s, Sheet::Impl& im, const Rect& r,
                  const std::vector<std::int32_t>& order) {
  const std::int32_t n = r.cols();
  struct Taken {
    std::int32_t row;
    CellEntry entry;
  };
  std::vector<std::vector<Taken>> lines(static_cast<std::size_t>(n));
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
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t from_line = order[static_cast<std::size_t>(i)];
    for (Taken& t : lines[static_cast<std::size_t>(from_line)]) {
      CellPos from{t.row, r.left + from_line};
      CellPos to{t.row, r.left + i};
      if (t.entry.kind == CellKind::Formula) move_formula(s, im, t.entry, from, to);
      auto& cells = im.rows[to.row - 1].cells;
      auto it = std::lower_bound(cells.begin(), cells.end(), to.col - 1,
                                 [](const CellEntry& c, int c0) { return c.col0 < c0; });
      t.entry.col0 = static_cast<std::uint16_t>(to.col - 1);
      cells.insert(it, t.entry);
    }
  }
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
  std::vector<LineKey> keys(static_cast<std::size_t>(n) * nkeys);
  TextPlaces texts(spec.match_case);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      Value v = rows ? value(r.top + i, spec.keys[k].index) : value(spec.keys[k].index, r.left + i);
      keys[static_cast<std::size_t>(i) * nkeys + k] = make_key(v, texts);
    }
  }
  const std::vector<std::uint32_t> place = texts.places();
  for (LineKey& k : keys)
    if (k.rank == 1) k.number = place[static_cast<std::size_t>(k.number)];
  std::vector<std::int32_t> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    for (std::size_t k = 0; k < nkeys; ++k) {
      const LineKey& ka = keys[static_cast<std::size_t>(a) * nkeys + k];
      const LineKey& kb = keys[static_cast<std::size_t>(b) * nkeys + k];
      bool blank_a = ka.rank == 4, blank_b = kb.rank == 4;
      if (blank_a != blank_b) return blank_b;  // blanks last in both directions
      if (blank_a) continue;
      if (ka.rank == kb.rank && ka.number == kb.number) continue;
      const bool less = ka.rank != kb.rank ? ka.rank < kb.rank : ka.number < kb.number;
      return spec.keys[k].order == SortOrder::Ascending ? less : !less;
    }
    return false;
  });
  bool moved_any = false;
  for (std::int32_t i = 0; i < n && !moved_any; ++i)
    moved_any = order[static_cast<std::size_t>(i)] != i;
  if (!moved_any) return;

  Impl& im = *impl_;
  if (rows) {
    move_rows(*this, im, r, order);
  } else {
    move_columns(*this, im, r, order);
  }
  auto comments = comments_;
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
