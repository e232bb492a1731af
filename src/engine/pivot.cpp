#include "engine/pivot.hpp"

#include <algorithm>
#include <map>

#include "engine/collation.hpp"
#include "engine/number_text.hpp"

namespace engine {

namespace {

std::string item_text(const Value& v) {
  if (v.is_empty() || (v.is_text() && v.text().empty())) return "(空白)";
  if (v.is_number()) return format_general(v.number());
  if (v.is_bool()) return v.boolean_value() ? "TRUE" : "FALSE";
  if (v.is_error()) return std::string(error_text(v.error_code()));
  return v.text();
}

std::int32_t field_column(const Sheet& s, const Rect& r, const std::string& name) {
  for (std::int32_t c = r.left; c <= r.right; ++c) {
    Value v = s.value(r.top, c);
    if (!v.is_empty() && item_text(v) == name) return c;
  }
  throw Error("数据透视表字段名无效：“" + quote_input(name) + "”不是源数据的列标题");
}

struct ByCollation {
  bool operator()(const std::string& a, const std::string& b) const {
    return compare_text(a, b, false) < 0;
  }
};

}  // namespace

Rect build_count_pivot(const Sheet& source, const PivotSpec& spec, Sheet& dest) {
  check_rect(spec.source);
  const Rect& src = spec.source;
  std::int32_t row_col = field_column(source, src, spec.row_field);
  std::int32_t col_col = field_column(source, src, spec.column_field);
  std::int32_t data_col = field_column(source, src, spec.data_field);

  std::map<std::string, std::map<std::string, int, ByCollation>, ByCollation> counts;
  std::map<std::string, int, ByCollation> column_totals;
  int grand = 0;
  for (std::int32_t r = src.top + 1; r <= std::min(src.bottom, source.used_range().bottom); ++r) {
    Value data = source.value(r, data_col);
    if (data.is_empty()) continue;
    std::string row_item = item_text(source.value(r, row_col));
    std::string col_item = item_text(source.value(r, col_col));
    ++counts[row_item][col_item];
    ++column_totals[col_item];
    ++grand;
  }
  if (grand == 0) throw Error("数据透视表的源数据中没有可统计的记录");

  const std::int32_t top = spec.at.row, left = spec.at.col;
  const auto ncols = static_cast<std::int32_t>(column_totals.size());
  const auto nrows = static_cast<std::int32_t>(counts.size());
  Rect table{top, left, top + 2 + nrows, left + ncols + 1};
  check_rect(table);
  dest.require_writable(table);

  std::vector<Value> cells(static_cast<std::size_t>(table.size()));
  auto put = [&](std::int32_t r, std::int32_t c, Value v) {
    cells[static_cast<std::size_t>(r) * table.cols() + c] = std::move(v);
  };
  put(0, 0, Value("计数项:" + spec.data_field));
  put(0, 1, Value(spec.column_field));
  put(1, 0, Value(spec.row_field));
  std::int32_t c = 1;
  for (const auto& [item, n] : column_totals) put(1, c++, Value(item));
  put(1, c, Value("总计"));
  std::int32_t r = 2;
  for (const auto& [row_item, per_col] : counts) {
    put(r, 0, Value(row_item));
    int total = 0;
    c = 1;
    for (const auto& [col_item, n] : column_totals) {
      auto it = per_col.find(col_item);
      if (it != per_col.end()) {
        put(r, c, Value(double(it->second)));
        total += it->second;
      }
      ++c;
    }
    put(r, c, Value(double(total)));
    ++r;
  }
  put(r, 0, Value("总计"));
  c = 1;
  for (const auto& [item, n] : column_totals) put(r, c++, Value(double(n)));
  put(r, c, Value(double(grand)));
  dest.set_values(table, cells);
  return table;
}

}  // namespace engine
