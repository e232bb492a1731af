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
    const Node& n = f->nodes[static_cast<std::size_t>(f->root)];
    if (n.kind != NodeKind::Ref) return Operand::error(ErrorCode::Ref);
    auto rect = ref_rect(n.ref, c.ev.origin);
    if (!rect) return Operand::error(ErrorCode::Ref);
    return RangeRef{n.ref.sheet == kNoSheet ? c.ev.sheet : n.ref.sheet, *rect};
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
}

}  // namespace engine::formula
