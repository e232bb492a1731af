#include "engine/table.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "engine/edit_map.hpp"
#include "engine/formula/text_util.hpp"
#include "engine/sheet.hpp"
#include "engine/workbook.hpp"

namespace engine {

namespace {

using formula::Edit;

bool taken(const Workbook& wb, const std::string& name) {
  const std::string key = formula::fold_case(name);
  for (std::size_t i = 0; i < wb.sheet_count(); ++i)
    for (const Table& t : wb.sheet(i).tables)
      if (formula::fold_case(t.name) == key || formula::fold_case(t.display_name) == key)
        return true;
  return false;
}

// A column name not among `names` (ignoring case): `base` followed by 1, 2 ... when
// `always_number`, else `base` itself first.
std::string free_column_name(const std::vector<std::string>& names, const std::string& base,
                             bool always_number) {
  std::set<std::string> keys;
  for (const auto& n : names) keys.insert(formula::fold_case(n));
  if (!always_number && !keys.count(formula::fold_case(base))) return base;
  for (int k = always_number ? 1 : 2;; ++k) {
    std::string name = base + std::to_string(k);
    if (!keys.count(formula::fold_case(name))) return name;
  }
}

// The criteria of a table's filter (its <filterColumn> elements, which name columns by
// place) following their columns: `place` gives a column's new place, or nullopt when
// it went, and its criterion with it.
std::string renumbered_filter_columns(
    const std::string& xml, const std::function<std::optional<std::int32_t>(std::int32_t)>& place) {
  std::string out;
  std::size_t done = 0;
  constexpr std::string_view kOpen = "<filterColumn", kClose = "</filterColumn>";
  for (std::size_t at = xml.find(kOpen); at != std::string::npos; at = xml.find(kOpen, done)) {
    const std::size_t gt = xml.find('>', at);
    if (gt == std::string::npos) break;
    std::size_t end = gt + 1;
    if (xml[gt - 1] != '/') {
      const std::size_t close = xml.find(kClose, gt);
      if (close == std::string::npos) break;
      end = close + kClose.size();
    }
    out.append(xml, done, at - done);
    done = end;
    std::string element = xml.substr(at, end - at);
    const std::size_t id = element.find("colId=\"");
    if (id == std::string::npos || id > gt - at) continue;
    const std::size_t digits = id + 7, quote = element.find('"', digits);
    const auto moved = place(std::atoi(element.c_str() + digits));
    if (!moved || quote == std::string::npos) continue;
    element.replace(digits, quote - digits, std::to_string(*moved));
    out += element;
  }
  out.append(xml, done, std::string::npos);
  return out;
}

// The span of the attribute `name="..."` of the start tag at `at`, its value's first
// character and its end; nullopt when the tag has none.
std::optional<std::pair<std::size_t, std::size_t>> attribute_span(const std::string& xml,
                                                                  std::size_t at,
                                                                  std::string_view name) {
  const std::size_t gt = xml.find('>', at);
  const std::string key = std::string(" ").append(name).append("=\"");
  const std::size_t k = xml.find(key, at);
  if (k == std::string::npos || k > gt) return std::nullopt;
  const std::size_t b = k + key.size(), end = xml.find('"', b);
  if (end == std::string::npos) return std::nullopt;
  return std::pair{b, end};
}

// A table's sort state after an edit moved the table: over its data rows as they
// are now, each sort key's column where it went (a key whose column was deleted
// goes; with no key left, the sort state goes).
std::string moved_sort_state(const std::string& xml, const Table& t, const Edit& e) {
  const bool columns = e.kind == Edit::Kind::InsertCols || e.kind == Edit::Kind::DeleteCols;
  const std::int32_t top = t.ref.top + t.header_rows, bottom = t.ref.bottom - t.totals_rows;
  std::string out = xml;
  constexpr std::string_view kKey = "<sortCondition";
  std::size_t keys = 0;
  for (std::size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at)) {
    const std::size_t end = out.find('>', at);
    const auto span = attribute_span(out, at, "ref");
    auto ref =
        span ? parse_a1_rect(out.substr(span->first, span->second - span->first)) : std::nullopt;
    if (ref && columns) ref = shift_rect(e, *ref);
    if (!ref || end == std::string::npos || out[end - 1] != '/') {
      if (end == std::string::npos || out[end - 1] != '/') return {};  // not a form we know
      out.erase(at, end + 1 - at);
      continue;
    }
    ref->top = top;
    ref->bottom = bottom;
    const std::string text = a1_name(*ref);
    out.replace(span->first, span->second - span->first, text);
    at = out.find('>', at) + 1;
    ++keys;
  }
  const auto whole = attribute_span(out, 0, "ref");
  if (keys == 0 || !whole) return {};
  out.replace(whole->first, whole->second - whole->first,
              a1_name(Rect{top, t.ref.left, bottom, t.ref.right}));
  return out;
}

std::uint32_t next_column_id(const Table& t) {
  std::uint32_t next = t.next_column_id;
  for (const TableColumn& c : t.columns) next = std::max(next, c.id + 1);
  return next;
}

// A table filled by a query of its workbook, copied where that query is not: a plain
// table holding the data as it stands.
void drop_query(Table& t) {
  t.query_table.clear();
  std::erase_if(t.attributes, [](const auto& a) { return a.first == "tableType"; });
  for (TableColumn& c : t.columns)
    std::erase_if(c.attributes, [](const auto& a) { return a.first == "queryTableFieldId"; });
}

}  // namespace

TableFate shift_table(Table& t, const Edit& e) {
  const bool rows = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::DeleteRows;
  const bool insert = e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
  if (e.kind == Edit::Kind::DeleteSheet) return TableFate::Kept;
  std::int32_t& first = rows ? t.ref.top : t.ref.left;
  std::int32_t& last = rows ? t.ref.bottom : t.ref.right;
  const std::int32_t across_lo = rows ? t.ref.left : t.ref.top;
  const std::int32_t across_hi = rows ? t.ref.right : t.ref.bottom;
  if (e.hi < across_lo || e.lo > across_hi) return TableFate::Kept;  // beside it
  if (e.at > last) return TableFate::Kept;                           // past it
  // Cells of the table would move while others of it stay.
  if (e.lo > across_lo || e.hi < across_hi) return TableFate::Cut;
  const Rect before = t.ref;
  if (insert) {
    const std::int32_t limit = rows ? kMaxRows : kMaxCols;
    if (last + e.count > limit) return TableFate::Cut;
    if (e.at <= first) {
      first += e.count;
      last += e.count;
    } else if (!rows) {
      // New columns inside: named as a spreadsheet names them, ids after the others.
      std::uint32_t next_id = std::max(next_column_id(t), 1u);
      std::vector<std::string> names;
      for (const TableColumn& c : t.columns) names.push_back(c.name);
      auto at = t.columns.begin() + std::min<std::ptrdiff_t>(e.at - first, std::ssize(t.columns));
      for (std::int32_t k = 0; k < e.count; ++k) {
        TableColumn c;
        c.id = next_id++;
        c.name = free_column_name(names, "列", true);
        names.push_back(c.name);
        at = t.columns.insert(at, std::move(c)) + 1;
      }
      t.next_column_id = next_id;
    }
    if (e.at > first) last += e.count;
  } else {
    const std::int32_t del_last = e.at + e.count - 1;
    if (del_last < first) {
      first -= e.count;
      last -= e.count;
    } else if (e.at <= first && del_last >= last) {
      return TableFate::Gone;
    } else {
      const std::int32_t lo = std::max(e.at, first), hi = std::min(del_last, last);
      if (rows && t.header_rows > 0 && lo <= first + t.header_rows - 1) return TableFate::Cut;
      if (rows && t.totals_rows > 0 && hi >= last - t.totals_rows + 1) return TableFate::Cut;
      if (!rows) {
        t.next_column_id = next_column_id(t);
        t.columns.erase(t.columns.begin() + (lo - first), t.columns.begin() + (hi - first + 1));
      }
      last -= (first - std::min(first, e.at)) + (hi - lo + 1);
      first = std::min(first, e.at);
      // A table keeps one data row, as spreadsheets keep it.
      if (rows) last = std::max(last, first + t.header_rows + t.totals_rows);
      if (!rows && t.autofilter) {
        const std::int32_t a = lo - before.left, b = hi - before.left;
        *t.autofilter = renumbered_filter_columns(*t.autofilter, [&](std::int32_t c) {
          return c < a ? std::optional(c) : c > b ? std::optional(c - (b - a + 1)) : std::nullopt;
        });
      }
    }
  }
  if (!rows && insert && e.at > before.left && t.autofilter) {
    const std::int32_t at = e.at - before.left;
    *t.autofilter = renumbered_filter_columns(
        *t.autofilter, [&](std::int32_t c) { return std::optional(c >= at ? c + e.count : c); });
  }
  if (t.ref != before && !t.sort_state.empty()) t.sort_state = moved_sort_state(t.sort_state, t, e);
  return TableFate::Kept;
}

void shift_sheet_tables(Sheet& s, const Edit& e) {
  if (s.tables.empty() || e.sheet != s.id()) return;
  const bool new_columns = e.kind == Edit::Kind::InsertCols;
  for (auto it = s.tables.begin(); it != s.tables.end();) {
    const TableFate fate = shift_table(*it, e);
    if (fate == TableFate::Kept) {
      if (new_columns && it->header_rows > 0) {
        for (std::size_t k = 0; k < it->columns.size(); ++k) {
          const auto col = it->ref.left + static_cast<std::int32_t>(k);
          if (s.value(it->ref.top, col).is_empty() && !s.has_formula(it->ref.top, col))
            s.set_value(it->ref.top, col, Value(it->columns[k].name));
        }
      }
      ++it;
      continue;
    }
    if (fate == TableFate::Cut) {
      s.workbook().unkept_features.push_back("表格“" + it->display_name + "”（工作表“" + s.name() +
                                             "”，被插入或删除的单元格截断）");
    }
    it = s.tables.erase(it);
  }
}

void fill_calculated_columns(Sheet& s, std::int32_t at, std::int32_t count) {
  for (const Table& t : s.tables) {
    const std::int32_t top = std::max(at, t.ref.top + t.header_rows);
    const std::int32_t bottom = std::min(at + count - 1, t.ref.bottom - t.totals_rows);
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
      const std::string& text = t.columns[k].calculated_formula;
      if (text.empty() || t.columns[k].calculated_array) continue;
      const auto col = t.ref.left + static_cast<std::int32_t>(k);
      for (std::int32_t row = top; row <= bottom; ++row) {
        if (s.has_formula(row, col) || !s.value(row, col).is_empty()) continue;
        try {
          s.set_formula(row, col, "=" + text);
        } catch (const Error&) {
          break;  // text the engine cannot read is not filled in
        }
      }
    }
  }
}

std::vector<Table> copied_tables(const Sheet& source, const Sheet& copy) {
  std::vector<Table> out;
  for (const Table& t : source.tables) {
    Table c = t;
    if (&copy.workbook() != &source.workbook() && !c.query_table.empty()) drop_query(c);
    // Into another workbook a table keeps its name where that is free there.
    for (int k = 1;; ++k) {
      std::string name = k == 1 ? t.display_name : t.display_name + "_" + std::to_string(k);
      bool used = taken(copy.workbook(), name);
      for (const Table& o : out)
        used = used || formula::fold_case(o.display_name) == formula::fold_case(name);
      if (!used) {
        c.name = c.display_name = name;
        break;
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::pair<const Sheet*, const Table*>> find_table(const Workbook& wb,
                                                                const Sheet& from,
                                                                std::string_view name, CellPos at) {
  if (name.empty()) {
    for (const Table& t : from.tables)
      if (t.ref.contains(at.row, at.col)) return std::pair{&from, &t};
    return std::nullopt;
  }
  const std::string key = formula::fold_case(name);
  for (std::size_t i = 0; i < wb.sheet_count(); ++i)
    for (const Table& t : wb.sheet(i).tables)
      if (formula::fold_case(t.display_name) == key || formula::fold_case(t.name) == key)
        return std::pair{&wb.sheet(i), &t};
  return std::nullopt;
}

std::vector<std::string> table_column_names(const Sheet& s, const Table& t) {
  std::vector<std::string> names;
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    std::string name = t.columns[k].name;
    if (t.header_rows > 0) {
      const auto col = t.ref.left + static_cast<std::int32_t>(k);
      std::string shown = s.displayed_text(t.ref.top, col);
      if (!shown.empty()) name = shown;
    }
    names.push_back(free_column_name(names, name, false));
  }
  return names;
}

}  // namespace engine
