#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/formula/cache.hpp"
#include "engine/formula/functions/registry.hpp"
#include "engine/formula/text_util.hpp"

namespace engine::formula {

namespace {

bool lookup_equal(const Value& x, const Value& cell, bool wildcards) {
  if (x.type() != cell.type()) return false;
  switch (x.type()) {
    case Value::Type::Number:
      return x.number() == cell.number();
    case Value::Type::Bool:
      return x.boolean_value() == cell.boolean_value();
    case Value::Type::Text:
      return wildcards ? wildcard_match(x.text(), cell.text())
                       : equal_ignore_case(x.text(), cell.text());
    default:
      return false;
  }
}

// A key under which equal lookup values (case-insensitively) meet.
std::optional<std::string> exact_key(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: {
      double d = v.number() == 0 ? 0.0 : v.number();
      std::string k(1 + sizeof d, 'n');
      std::memcpy(k.data() + 1, &d, sizeof d);
      return k;
    }
    case Value::Type::Text: {
      std::string k = fold_case(v.text());
      k.insert(k.begin(), 't');  // not "t" + ..., which GCC 12 misreads under -Wrestrict
      return k;
    }
    case Value::Type::Bool:
      return v.boolean_value() ? "b1" : "b0";
    default:
      return std::nullopt;
  }
}

using ExactIndex = std::unordered_map<std::string, std::int32_t>;

// One row or column of an array, as a list of positions.
struct Line {
  ArrayPtr a;
  bool horizontal;
  std::int32_t index = 0;  // the row (horizontal) or column it runs along
  std::int32_t length() const { return horizontal ? a->stored_cols : a->stored_rows; }
  const Value& at(std::int32_t i) const { return horizontal ? a->at(index, i) : a->at(i, index); }
};

// Position of x in the line, or -1. `kind`: 0 exact, 1 largest <= x (ascending
// data), -1 smallest >= x (descending data).
std::int32_t find_in_line(const Line& line, const Value& x, int kind, const ExactIndex* index) {
  std::int32_t n = line.length();
  if (kind == 0) {
    bool wildcards = x.is_text() && has_wildcards(x.text());
    if (index && !wildcards) {
      auto key = exact_key(x);
      if (!key) return -1;
      auto it = index->find(*key);
      return it == index->end() ? -1 : it->second;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      if (lookup_equal(x, line.at(i), wildcards)) return i;
    }
    return -1;
  }
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const Value& v = line.at(i);
    if (v.type() != x.type()) continue;
    int cmp = compare_values(v, x);
    if (kind > 0 ? cmp <= 0 : cmp >= 0) {
      found = i;
      if (cmp == 0) break;
    } else {
      break;
    }
  }
  return found;
}

// The exact-match index of a reference's first row or column, built once per cache
// lifetime so that many lookups into one table stay cheap.
std::shared_ptr<const ExactIndex> exact_index(Evaluator& ev, const Operand& table,
                                              const Line& line) {
  if (!table.is_ref() || line.length() < 16) return nullptr;
  const Rect& t = table.ref().rect;
  Rect key = line.horizontal ? Rect{t.top + line.index, t.left, t.top + line.index, t.right}
                             : Rect{t.top, t.left + line.index, t.bottom, t.left + line.index};
  return cached<ExactIndex>(ev.ctx.cache(), CacheKind::ExactIndex, table.ref().sheet, key, [&] {
    auto idx = std::make_shared<ExactIndex>();
    for (std::int32_t i = 0; i < line.length(); ++i) {
      if (auto k = exact_key(line.at(i))) idx->emplace(*k, i);
    }
    return std::shared_ptr<const ExactIndex>(idx);
  });
}

Operand fn_match(Call& c) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  if (x.is_empty()) return Operand::error(ErrorCode::NA);
  Operand range = c.operand(1);
  if (range.is_value() && range.value().is_error()) return range;
  int kind = 1;
  if (c.size() > 2 && !c.missing(2)) {
    auto t = to_number(c.value(2));
    if (!t) return Operand::error(*t.error);
    kind = t.value > 0 ? 1 : t.value < 0 ? -1 : 0;
  }
  ArrayPtr a = c.ev.array(range);
  if (a->rows != 1 && a->cols != 1) return Operand::error(ErrorCode::NA);
  Line line{a, a->rows == 1};
  auto index = kind == 0 ? exact_index(c.ev, range, line) : nullptr;
  std::int32_t i = find_in_line(line, x, kind, index.get());
  if (i < 0) return Operand::error(ErrorCode::NA);
  return Value(static_cast<double>(i + 1));
}

Operand table_lookup(Call& c, bool horizontal) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  Operand table = c.operand(1);
  if (table.is_value() && table.value().is_error()) return table;
  auto col = to_number(c.value(2));
  if (!col) return Operand::error(*col.error);
  double k = std::trunc(col.value);
  bool approx = true;
  if (c.size() > 3 && !c.missing(3)) {
    auto b = to_bool(c.value(3));
    if (!b) return Operand::error(*b.error);
    approx = b.value;
  }
  ArrayPtr a = c.ev.array(table);
  if (k < 1) return Operand::error(ErrorCode::Value);
  if (k > (horizontal ? a->rows : a->cols)) return Operand::error(ErrorCode::Ref);
  if (x.is_empty()) return Operand::error(ErrorCode::NA);
  Line line{a, horizontal};
  auto index = approx ? nullptr : exact_index(c.ev, table, line);
  std::int32_t i = find_in_line(line, x, approx ? 1 : 0, index.get());
  if (i < 0) return Operand::error(ErrorCode::NA);
  auto j = static_cast<std::int32_t>(k) - 1;
  return horizontal ? a->at(j, i) : a->at(i, j);
}

Operand fn_index(Call& c) {
  Operand src = c.operand(0);
  if (src.is_value() && src.value().is_error()) return src;
  auto arg = [&](std::size_t i) -> Result<double> {
    if (i >= c.size() || c.missing(i)) return 0.0;
    auto v = to_number(c.value(i));
    if (!v) return v;
    return std::trunc(v.value);
  };
  auto r = arg(1);
  if (!r) return Operand::error(*r.error);
  auto k = arg(2);
  if (!k) return Operand::error(*k.error);
  std::int32_t rows = 1, cols = 1;
  if (src.is_ref()) {
    rows = src.ref().rect.rows();
    cols = src.ref().rect.cols();
  } else if (src.is_array()) {
    rows = src.array()->rows;
    cols = src.array()->cols;
  }
  double row = r.value, col = k.value;
  // With one index into a single row, the index counts columns.
  if (c.size() < 3 && rows == 1 && cols > 1) std::swap(row, col);
  if (row < 0 || col < 0) return Operand::error(ErrorCode::Value);
  if (row > rows || col > cols) return Operand::error(ErrorCode::Ref);
  auto ri = static_cast<std::int32_t>(row), ci = static_cast<std::int32_t>(col);
  if (src.is_ref()) {
    Rect t = src.ref().rect;
    Rect out{ri ? t.top + ri - 1 : t.top, ci ? t.left + ci - 1 : t.left,
             ri ? t.top + ri - 1 : t.bottom, ci ? t.left + ci - 1 : t.right};
    return RangeRef{src.ref().sheet, out};
  }
  ArrayPtr a = c.ev.array(src);
  if (ri && ci) return a->at(ri - 1, ci - 1);
  if (!ri && !ci) return a;
  auto out = Array::dense(ri ? 1 : rows, ci ? 1 : cols);
  for (std::int32_t y = 0; y < out->rows; ++y) {
    for (std::int32_t x = 0; x < out->cols; ++x) {
      out->data[static_cast<std::size_t>(y * out->cols + x)] =
          a->at(ri ? ri - 1 : y, ci ? ci - 1 : x);
    }
  }
  return ArrayPtr(out);
}

Operand fn_indirect(Call& c) {
  auto text = to_text(c.value(0));
  if (!text) return Operand::error(*text.error);
  bool a1 = true;
  if (c.size() > 1 && !c.missing(1)) {
    auto b = to_bool(c.value(1));
    if (!b) return Operand::error(*b.error);
    a1 = b.value;
  }
  SheetNames names;
  EvalContext& ctx = c.ev.ctx;
  names.find = [&ctx](std::string_view n) { return ctx.find_sheet(n); };
  try {
    std::string src = "=" + text.value;
    FormulaPtr f = a1 ? parse_a1(src, c.ev.origin, names) : parse_r1c1(src, c.ev.origin, names);
    // A reference, or a defined name that stands for one.
    const Node& n = f->nodes[static_cast<std::size_t>(f->root)];
    if (n.kind != NodeKind::Ref && n.kind != NodeKind::Name) return Operand::error(ErrorCode::Ref);
    Evaluator inner(*f, c.ev.sheet, c.ev.origin, c.ev.ctx);
    Operand o = inner.eval(f->root, false);
    if (!o.is_ref()) return Operand::error(ErrorCode::Ref);
    return o;
  } catch (const Error&) {
    return Operand::error(ErrorCode::Ref);
  }
}

Operand row_or_col(Call& c, bool row) {
  if (c.size() == 0 || c.missing(0)) {
    return Value(static_cast<double>(row ? c.ev.origin.row : c.ev.origin.col));
  }
  Operand o = c.operand(0);
  if (!o.is_ref()) {
    return Operand::error(o.is_value() && o.value().is_error() ? o.value().error_code()
                                                               : ErrorCode::Value);
  }
  const Rect& r = o.ref().rect;
  std::int32_t n = row ? r.rows() : r.cols();
  if (c.array_mode && n > 1) {
    auto a = Array::dense(row ? n : 1, row ? 1 : n);
    for (std::int32_t i = 0; i < n; ++i)
      a->data[static_cast<std::size_t>(i)] = Value((row ? r.top : r.left) + i);
    return ArrayPtr(a);
  }
  return Value(static_cast<double>(row ? r.top : r.left));
}

Operand rows_or_cols(Call& c, bool rows) {
  Operand o = c.operand(0);
  if (o.is_ref())
    return Value(static_cast<double>(rows ? o.ref().rect.rows() : o.ref().rect.cols()));
  if (o.is_array()) return Value(static_cast<double>(rows ? o.array()->rows : o.array()->cols));
  if (o.value().is_error()) return o;
  return Value(1.0);
}

// A row or column to search: a reference keeps its cells so the result can be one.
struct Vector {
  Operand source;
  ArrayPtr a;
  bool horizontal = false;
  std::int32_t length() const { return horizontal ? a->cols : a->rows; }
  const Value& at(std::int32_t i) const { return horizontal ? a->at(0, i) : a->at(i, 0); }
};

Result<Vector> vector_arg(Call& c, std::size_t i) {
  Operand o = c.operand(i);
  if (o.is_value() && o.value().is_error()) return o.value().error_code();
  Vector v{o, c.ev.array(o)};
  if (v.a->rows != 1 && v.a->cols != 1) return ErrorCode::Value;
  v.horizontal = v.a->rows == 1 && v.a->cols > 1;
  return v;
}

// The position of x by XMATCH's rules: mode 0 exact, -1 exact or next smaller, 1 exact
// or next larger, 2 wildcards; searching from the last element with `backwards`.
std::int32_t x_find(const Vector& v, const Value& x, int mode, bool backwards) {
  std::int32_t n = v.length(), best = -1;
  bool wildcards = mode == 2 && x.is_text();
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t i = backwards ? n - 1 - k : k;
    const Value& cell = v.at(i);
    if (lookup_equal(x, cell, wildcards)) return i;
    if (mode != 1 && mode != -1) continue;
    if (cell.type() != x.type() || cell.is_error()) continue;
    int cmp = compare_values(cell, x);
    if ((mode == -1 && cmp < 0) || (mode == 1 && cmp > 0)) {
      if (best < 0) {
        best = i;
        continue;
      }
      int than_best = compare_values(cell, v.at(best));
      if ((mode == -1 && than_best > 0) || (mode == 1 && than_best < 0)) best = i;
    }
  }
  return best;
}

Result<int> mode_arg(Call& c, std::size_t i, int fallback, std::initializer_list<int> allowed) {
  if (i >= c.size() || c.missing(i)) return fallback;
  auto n = to_number(c.value(i));
  if (!n) return *n.error;
  int m = static_cast<int>(std::trunc(n.value));
  for (int a : allowed)
    if (a == m) return m;
  return ErrorCode::Value;
}

Operand fn_xmatch(Call& c) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  auto v = vector_arg(c, 1);
  if (!v) return Operand::error(*v.error);
  auto mode = mode_arg(c, 2, 0, {0, -1, 1, 2});
  if (!mode) return Operand::error(*mode.error);
  auto search = mode_arg(c, 3, 1, {1, -1, 2, -2});
  if (!search) return Operand::error(*search.error);
  std::int32_t i = x_find(v.value, x, mode.value, search.value == -1);
  if (i < 0) return Operand::error(ErrorCode::NA);
  return Value(static_cast<double>(i + 1));
}

// Element `i` along a vector of `source`: a cell, or the whole row or column of a
// two-dimensional return range.
Operand element_of(Evaluator& ev, const Operand& source, bool horizontal, std::int32_t i) {
  if (source.is_ref()) {
    Rect r = source.ref().rect;
    if (horizontal) {
      r.left = r.right = r.left + i;
    } else {
      r.top = r.bottom = r.top + i;
    }
    return RangeRef{source.ref().sheet, r};
  }
  ArrayPtr a = ev.array(source);
  auto out = Array::dense(horizontal ? a->rows : 1, horizontal ? 1 : a->cols);
  for (std::int32_t k = 0; k < (horizontal ? a->rows : a->cols); ++k)
    out->data[static_cast<std::size_t>(k)] = horizontal ? a->at(k, i) : a->at(i, k);
  if (out->size() == 1) return out->data[0];
  return ArrayPtr(out);
}

Operand fn_xlookup(Call& c) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  auto v = vector_arg(c, 1);
  if (!v) return Operand::error(*v.error);
  Operand ret = c.operand(2);
  if (ret.is_value() && ret.value().is_error()) return ret;
  ArrayPtr r = c.ev.array(ret);
  std::int32_t along = v.value.horizontal ? r->cols : r->rows;
  if (along != v.value.length()) return Operand::error(ErrorCode::Value);
  auto mode = mode_arg(c, 4, 0, {0, -1, 1, 2});
  if (!mode) return Operand::error(*mode.error);
  auto search = mode_arg(c, 5, 1, {1, -1, 2, -2});
  if (!search) return Operand::error(*search.error);
  std::int32_t i = x_find(v.value, x, mode.value, search.value == -1);
  if (i < 0) {
    if (c.size() > 3 && !c.missing(3)) return c.operand(3);
    return Operand::error(ErrorCode::NA);
  }
  return element_of(c.ev, ret, v.value.horizontal, i);
}

// LOOKUP(x, vector, [result]) and LOOKUP(x, array): the last position holding a value
// of x's kind not above it; on ascending data that is the largest such value, and
// LOOKUP(2,1/(condition),range) finds the last row where the condition holds.
Operand fn_lookup(Call& c) {
  Value x = c.value(0);
  if (x.is_error()) return x;
  Operand src = c.operand(1);
  if (src.is_value() && src.value().is_error()) return src;
  ArrayPtr a = c.ev.array(src);
  bool horizontal = a->cols > a->rows;
  Line line{a, horizontal};
  std::int32_t n = horizontal ? a->cols : a->rows, found = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const Value& v = line.at(i);
    if (v.type() != x.type() || v.is_error()) continue;
    if (compare_values(v, x) <= 0) found = i;
  }
  if (found < 0) return Operand::error(ErrorCode::NA);
  if (c.size() > 2) {
    auto result = vector_arg(c, 2);
    if (!result) return Operand::error(*result.error);
    if (found >= result.value.length()) return Operand::error(ErrorCode::NA);
    return element_of(c.ev, result.value.source, result.value.horizontal, found);
  }
  return horizontal ? a->at(a->rows - 1, found) : a->at(found, a->cols - 1);
}

Operand fn_offset(Call& c) {
  Operand base = c.operand(0);
  if (!base.is_ref()) {
    if (base.is_value() && base.value().is_error()) return base;
    return Operand::error(ErrorCode::Value);
  }
  auto arg = [&](std::size_t i, double fallback) -> Result<double> {
    if (i >= c.size() || c.missing(i)) return fallback;
    auto v = to_number(c.value(i));
    if (!v) return v;
    return std::trunc(v.value);
  };
  const Rect& r = base.ref().rect;
  auto dr = arg(1, 0), dc = arg(2, 0), h = arg(3, r.rows()), w = arg(4, r.cols());
  for (const auto* v : {&dr, &dc, &h, &w})
    if (!*v) return Operand::error(*v->error);
  if (h.value == 0 || w.value == 0) return Operand::error(ErrorCode::Ref);
  double top = r.top + dr.value, left = r.left + dc.value;
  // A negative height or width reaches up or left from the moved corner.
  double bottom = top + h.value - (h.value > 0 ? 1 : -1),
         right = left + w.value - (w.value > 0 ? 1 : -1);
  if (bottom < top) std::swap(top, bottom);
  if (right < left) std::swap(left, right);
  if (top < 1 || left < 1 || bottom > kMaxRows || right > kMaxCols)
    return Operand::error(ErrorCode::Ref);
  return RangeRef{base.ref().sheet,
                  Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left),
                       static_cast<std::int32_t>(bottom), static_cast<std::int32_t>(right)}};
}

// ADDRESS(row, column, [abs=1], [a1=TRUE], [sheet]).
Value fn_address(std::span<const Value> a) {
  auto row = integer_arg(a, 0);
  if (!row) return Value::error(*row.error);
  auto col = integer_arg(a, 1);
  if (!col) return Value::error(*col.error);
  auto abs = integer_arg(a, 2, 1);
  if (!abs) return Value::error(*abs.error);
  bool a1 = true;
  if (a.size() > 3 && !a[3].is_empty()) {
    auto b = to_bool(a[3]);
    if (!b) return Value::error(*b.error);
    a1 = b.value;
  }
  if (row.value < 1 || col.value < 1 || row.value > kMaxRows || col.value > kMaxCols ||
      abs.value < 1 || abs.value > 4)
    return Value::error(ErrorCode::Value);
  auto r = static_cast<std::int32_t>(row.value), k = static_cast<std::int32_t>(col.value);
  bool abs_row = abs.value == 1 || abs.value == 2, abs_col = abs.value == 1 || abs.value == 3;
  // Appended piece by piece: GCC 12 misreads "$" + std::string under -Wrestrict.
  std::string out;
  if (a.size() > 4 && !a[4].is_empty()) {
    auto sheet = to_text(a[4]);
    if (!sheet) return Value::error(*sheet.error);
    out.append(quote_sheet_name(sheet.value)).append("!");
  }
  auto part = [&](bool absolute, std::int32_t n) {
    if (absolute) return std::to_string(n);
    std::string rel("[");
    return rel.append(std::to_string(n)).append("]");
  };
  if (a1) {
    out.append(abs_col ? "$" : "").append(column_letters(k));
    out.append(abs_row ? "$" : "").append(std::to_string(r));
  } else {
    out.append("R").append(part(abs_row, r)).append("C").append(part(abs_col, k));
  }
  return Value(out);
}

Operand fn_areas(Call& c) {
  Operand o = c.operand(0);
  if (o.is_ref()) return Value(1.0);
  if (o.is_value() && o.value().is_error()) return o;
  return Operand::error(ErrorCode::Value);
}

}  // namespace

void add_lookup_functions(std::vector<FunctionDef>& out) {
  out.push_back({"MATCH", 2, 3, fn_match, nullptr, true});
  out.push_back({"VLOOKUP", 3, 4, [](Call& c) { return table_lookup(c, false); }});
  out.push_back({"HLOOKUP", 3, 4, [](Call& c) { return table_lookup(c, true); }});
  out.push_back({"INDEX", 2, 3, fn_index, nullptr, true});
  out.push_back({"INDIRECT", 1, 2, fn_indirect, nullptr, false, true});
  out.push_back({"ROW", 0, 1, [](Call& c) { return row_or_col(c, true); }});
  out.push_back({"COLUMN", 0, 1, [](Call& c) { return row_or_col(c, false); }});
  out.push_back({"ROWS", 1, 1, [](Call& c) { return rows_or_cols(c, true); }});
  out.push_back({"COLUMNS", 1, 1, [](Call& c) { return rows_or_cols(c, false); }});
  out.push_back({"XMATCH", 2, 4, fn_xmatch});
  out.push_back({"XLOOKUP", 3, 6, fn_xlookup});
  out.push_back({"LOOKUP", 2, 3, fn_lookup, nullptr, true});
  out.push_back({"OFFSET", 3, 5, fn_offset, nullptr, false, true});
  out.push_back({"ADDRESS", 2, 5, nullptr, fn_address});
  out.push_back({"AREAS", 1, 1, fn_areas});
}

}  // namespace engine::formula
