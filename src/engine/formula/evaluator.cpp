#include "engine/formula/evaluator.hpp"

#include <cmath>

#include "engine/formula/cache.hpp"
#include "engine/formula/coerce.hpp"
#include "engine/formula/functions/registry.hpp"
#include "engine/formula/functions/rounding.hpp"
#include "engine/formula/text_util.hpp"

namespace engine::formula {

namespace {

// Arrays larger than this are refused (#NUM!) rather than built, e.g. A:A*1:1.
constexpr std::int64_t kMaxArrayCells = 1 << 24;
// References at least this large are read once per cache lifetime.
constexpr std::int64_t kCacheCells = 64;

Value arith(Op op, const Value& a, const Value& b) {
  auto x = to_number(a);
  if (!x) return Value::error(*x.error);
  auto y = to_number(b);
  if (!y) return Value::error(*y.error);
  switch (op) {
    case Op::Add:
      return number_value(add_cancelling(x.value, y.value));
    case Op::Sub:
      return number_value(add_cancelling(x.value, -y.value));
    case Op::Mul:
      return number_value(x.value * y.value);
    case Op::Div:
      if (y.value == 0) return Value::error(ErrorCode::Div0);
      return number_value(x.value / y.value);
    case Op::Pow:
      if (x.value == 0 && y.value == 0) return Value::error(ErrorCode::Num);
      if (x.value == 0 && y.value < 0) return Value::error(ErrorCode::Div0);
      return number_value(std::pow(x.value, y.value));
    default:
      return Value::error(ErrorCode::Value);
  }
}

}  // namespace

Value scalar_binary(Op op, const Value& a, const Value& b) {
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
      return arith(op, a, b);
    case Op::Concat: {
      auto x = to_text(a);
      if (!x) return Value::error(*x.error);
      auto y = to_text(b);
      if (!y) return Value::error(*y.error);
      return Value(x.value + y.value);
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
      if (a.is_error()) return a;
      if (b.is_error()) return b;
      int c = compare_values(a, b);
      bool r = op == Op::Eq   ? c == 0
               : op == Op::Ne ? c != 0
               : op == Op::Lt ? c < 0
               : op == Op::Gt ? c > 0
               : op == Op::Le ? c <= 0
                              : c >= 0;
      return Value::boolean(r);
    }
    default:
      return Value::error(ErrorCode::Value);
  }
}

std::optional<Rect> Evaluator::clip(SheetId s, const Rect& r) {
  CellPos used = ctx.used_extent(s);
  Rect c{r.top, r.left, std::min(r.bottom, used.row), std::min(r.right, used.col)};
  if (c.top > c.bottom || c.left > c.right) return std::nullopt;
  return c;
}

Value Evaluator::scalar(const Operand& o) {
  if (o.is_value()) return o.value();
  if (o.is_array()) return o.array()->at(0, 0);
  const RangeRef& r = o.ref();
  const Rect& rc = r.rect;
  if (rc.size() == 1) return ctx.cell_value(r.sheet, rc.top, rc.left);
  if (rc.left == rc.right && origin.row >= rc.top && origin.row <= rc.bottom) {
    return ctx.cell_value(r.sheet, origin.row, rc.left);
  }
  if (rc.top == rc.bottom && origin.col >= rc.left && origin.col <= rc.right) {
    return ctx.cell_value(r.sheet, rc.top, origin.col);
  }
  return Value::error(ErrorCode::Value);
}

ArrayPtr Evaluator::array(const Operand& o) {
  if (o.is_array()) return o.array();
  if (o.is_value()) {
    auto a = Array::dense(1, 1);
    a->data[0] = o.value();
    return a;
  }
  const RangeRef r = o.ref();
  auto build = [&]() -> ArrayPtr {
    auto a = std::make_shared<Array>();
    a->rows = r.rect.rows();
    a->cols = r.rect.cols();
    if (auto c = clip(r.sheet, r.rect)) {
      a->stored_rows = c->rows();
      a->stored_cols = c->cols();
      a->data.resize(static_cast<std::size_t>(c->size()));
      ctx.for_each_value(r.sheet, *c, [&](std::int32_t row, std::int32_t col, const Value& v) {
        a->data[static_cast<std::size_t>(row - c->top) * static_cast<std::size_t>(a->stored_cols) +
                static_cast<std::size_t>(col - c->left)] = v;
      });
    }
    return a;
  };
  if (r.rect.size() < kCacheCells) return build();
  return cached<Array>(ctx.cache(), CacheKind::Values, r.sheet, r.rect, build);
}

Operand Evaluator::elementwise(const std::vector<Operand>& in,
                               const std::function<Value(std::span<const Value>)>& fn) {
  std::vector<ArrayPtr> arrays(in.size());
  std::vector<Value> scalars(in.size());
  std::int32_t rows = 1, cols = 1;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].is_multi()) {
      arrays[i] = array(in[i]);
      rows = std::max(rows, arrays[i]->rows);
      cols = std::max(cols, arrays[i]->cols);
    } else {
      scalars[i] = scalar(in[i]);
    }
  }
  if (std::int64_t{rows} * cols > kMaxArrayCells) return Operand::error(ErrorCode::Num);
  bool same_shape = true;
  std::int32_t sr = 0, sc = 0;
  for (const auto& a : arrays) {
    if (!a) continue;
    if (a->rows != rows || a->cols != cols) same_shape = false;
    sr = std::max(sr, a->stored_rows);
    sc = std::max(sc, a->stored_cols);
  }
  std::shared_ptr<Array> out = std::make_shared<Array>();
  out->rows = rows;
  out->cols = cols;
  if (!same_shape) {
    sr = rows;
    sc = cols;
  }
  out->stored_rows = sr;
  out->stored_cols = sc;
  out->data.resize(static_cast<std::size_t>(sr) * static_cast<std::size_t>(sc));
  std::vector<Value> args(in.size());
  auto element = [&](std::int32_t r, std::int32_t c) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      const ArrayPtr& a = arrays[i];
      if (!a) {
        args[i] = scalars[i];
        continue;
      }
      std::int32_t rr = a->rows == 1 ? 0 : r, cc = a->cols == 1 ? 0 : c;
      args[i] = (rr >= a->rows || cc >= a->cols) ? Value::error(ErrorCode::NA) : a->at(rr, cc);
    }
    return fn(args);
  };
  for (std::int32_t r = 0; r < sr; ++r) {
    for (std::int32_t c = 0; c < sc; ++c) {
      out->data[static_cast<std::size_t>(r) * static_cast<std::size_t>(sc) +
                static_cast<std::size_t>(c)] = element(r, c);
    }
  }
  if (same_shape && out->size() > out->stored()) {
    for (std::size_t i = 0; i < in.size(); ++i) args[i] = arrays[i] ? arrays[i]->fill : scalars[i];
    out->fill = fn(args);
  }
  return ArrayPtr(out);
}

Operand Evaluator::binary(const Node& n, bool array_mode) {
  Operand a = eval(n.kids[0], array_mode);
  Operand b = eval(n.kids[1], array_mode);
  if (n.op == Op::Range) {
    if (a.is_value() && a.value().is_error()) return a;
    if (b.is_value() && b.value().is_error()) return b;
    if (!a.is_ref() || !b.is_ref() || a.ref().sheet != b.ref().sheet) {
      return Operand::error(ErrorCode::Value);
    }
    const Rect& x = a.ref().rect;
    const Rect& y = b.ref().rect;
    return RangeRef{a.ref().sheet, Rect{std::min(x.top, y.top), std::min(x.left, y.left),
                                        std::max(x.bottom, y.bottom), std::max(x.right, y.right)}};
  }
  if (array_mode && (a.is_multi() || b.is_multi())) {
    Op op = n.op;
    return elementwise({a, b},
                       [op](std::span<const Value> v) { return scalar_binary(op, v[0], v[1]); });
  }
  return scalar_binary(n.op, scalar(a), scalar(b));
}

Operand Evaluator::call(const Node& n, bool array_mode) {
  const FunctionDef* fn = n.fn;
  if (!fn) return Operand::error(ErrorCode::Name);
  auto argc = static_cast<int>(n.kids.size());
  if (argc < fn->min_args || (fn->max_args >= 0 && argc > fn->max_args)) {
    return Operand::error(ErrorCode::Value);
  }
  bool mode = array_mode || fn->array_args;
  if (fn->raw) {
    Call c(*this, n.kids, mode);
    return fn->raw(c);
  }
  std::vector<Operand> args;
  args.reserve(n.kids.size());
  bool multi = false;
  for (auto k : n.kids) {
    args.push_back(eval(k, mode));
    multi = multi || args.back().is_multi();
  }
  if (mode && multi) return elementwise(args, fn->scalar);
  std::vector<Value> values;
  values.reserve(args.size());
  for (const auto& a : args) values.push_back(scalar(a));
  return fn->scalar(values);
}

// A defined name: its formula text parsed where this formula is and evaluated here;
// a name defined through itself is #NAME?. A table's name alone stands for its data.
Operand Evaluator::name(const Node& n, bool array_mode) {
  std::string text = ctx.defined_name(n.text, sheet);
  if (text.empty()) {
    if (auto table = ctx.table(n.text, sheet, origin)) {
      StructuredCells cells = resolve_structured({}, *table, sheet, origin);
      if (cells.error) return Operand::error(*cells.error);
      return RangeRef{table->sheet, cells.rect};
    }
  }
  if (text.empty() || name_depth_ >= 8) return Operand::error(ErrorCode::Name);
  SheetNames names;
  names.find = [this](std::string_view s) { return ctx.find_sheet(s); };
  FormulaPtr f;
  try {
    f = parse_a1("=" + text, origin, names);
  } catch (const Error&) {
    return Operand::error(ErrorCode::Name);
  }
  Evaluator inner(*f, sheet, origin, ctx);
  inner.name_depth_ = name_depth_ + 1;
  return inner.eval(f->root, array_mode);
}

Operand Evaluator::table_ref(const Node& n) {
  auto spec = parse_structured(structured_part(n.text));
  auto table = ctx.table(structured_table(n.text), sheet, origin);
  if (!spec || !table) return Operand::error(ErrorCode::Ref);
  StructuredCells cells = resolve_structured(*spec, *table, sheet, origin);
  if (cells.error) return Operand::error(*cells.error);
  return RangeRef{table->sheet, cells.rect};
}

// Another workbook's cells come from the values its link cached, as a spreadsheet
// shows a link it does not update; #REF! where none is cached.
Operand Evaluator::external_ref(const Node& n) {
  auto rect = ref_rect(n.ref, origin);
  const ExternalBook* book = ctx.external_book(sheet, n.ref.book);
  const ExternalSheet* cached = nullptr;
  if (book)
    for (const ExternalSheet& es : book->sheets)
      if (equal_ignore_case(es.name, n.text)) cached = &es;
  if (!rect || !cached) return Operand::error(ErrorCode::Ref);
  if (rect->size() == 1) {
    auto it = cached->cells.find({rect->top, rect->left});
    return it == cached->cells.end() ? Operand::error(ErrorCode::Ref) : Operand(it->second);
  }
  // Only the cached part is stored; the cells beyond it are blank.
  std::int32_t last_row = rect->top - 1, last_col = rect->left - 1;
  for (const auto& [pos, value] : cached->cells) {
    if (!rect->contains(pos.first, pos.second)) continue;
    last_row = std::max(last_row, pos.first);
    last_col = std::max(last_col, pos.second);
  }
  auto out = Array::dense(last_row - rect->top + 1, last_col - rect->left + 1);
  out->rows = rect->rows();
  out->cols = rect->cols();
  for (const auto& [pos, value] : cached->cells) {
    if (pos.first > last_row || pos.second > last_col || !rect->contains(pos.first, pos.second))
      continue;
    out->data[static_cast<std::size_t>(pos.first - rect->top) *
                  static_cast<std::size_t>(out->stored_cols) +
              static_cast<std::size_t>(pos.second - rect->left)] = value;
  }
  return ArrayPtr(std::move(out));
}

// A name of another workbook: its text (the sheet's own name first, then the book's)
// read with that workbook's sheets, whose references then come from the cached cells.
Operand Evaluator::external_name(const Node& n, bool array_mode) {
  const ExternalBook* book = ctx.external_book(sheet, n.ref.book);
  if (!book || name_depth_ >= 8) return Operand::error(ErrorCode::Ref);
  const std::size_t bang = n.text.rfind('!');
  const std::string_view sheet_name = std::string_view(n.text).substr(0, bang);
  const std::string_view wanted = std::string_view(n.text).substr(bang + 1);
  std::int32_t local = -1;
  for (std::size_t i = 0; i < book->sheets.size(); ++i)
    if (!sheet_name.empty() && equal_ignore_case(book->sheets[i].name, sheet_name))
      local = static_cast<std::int32_t>(i);
  if (!sheet_name.empty() && local < 0) return Operand::error(ErrorCode::Ref);
  const ExternalName* found = nullptr;
  for (const ExternalName& en : book->names)
    if (equal_ignore_case(en.name, wanted) && (en.sheet == local || (!found && en.sheet < 0)))
      found = &en;
  if (!found) return Operand::error(ErrorCode::Ref);
  // The other workbook's sheets stand in as ids 1, 2, ... while its text is read.
  SheetNames names;
  names.find = [book](std::string_view s) -> std::optional<SheetId> {
    for (std::size_t i = 0; i < book->sheets.size(); ++i)
      if (equal_ignore_case(book->sheets[i].name, s)) return static_cast<SheetId>(i + 1);
    return std::nullopt;
  };
  std::shared_ptr<Formula> f;
  try {
    f = std::make_shared<Formula>(*parse_a1("=" + found->refers_to, origin, names));
  } catch (const Error&) {
    return Operand::error(ErrorCode::Ref);
  }
  for (Node& m : f->nodes) {
    // Names, tables and links of that workbook are not known here.
    const bool unknown = m.kind == NodeKind::Name || m.kind == NodeKind::TableRef ||
                         m.kind == NodeKind::ExtRef || m.kind == NodeKind::ExtName;
    if (m.kind != NodeKind::Ref && !unknown) continue;
    if (unknown || m.ref.sheet == kNoSheet || m.ref.sheet2 != kNoSheet) {
      m = Node{};
      m.kind = NodeKind::Error;
      m.error = ErrorCode::Ref;
      continue;
    }
    m.kind = NodeKind::ExtRef;
    m.text = book->sheets[m.ref.sheet - 1].name;
    m.ref.sheet = kNoSheet;
    m.ref.book = n.ref.book;
  }
  Evaluator inner(*f, sheet, origin, ctx);
  inner.name_depth_ = name_depth_ + 1;
  return inner.eval(f->root, array_mode);
}

Operand Evaluator::eval(std::int32_t index, bool array_mode) {
  const Node& n = f.nodes[static_cast<std::size_t>(index)];
  switch (n.kind) {
    case NodeKind::Number:
      return Value(n.number);
    case NodeKind::String:
      return Value(n.text);
    case NodeKind::Bool:
      return Value::boolean(n.boolean);
    case NodeKind::Error:
      return Value::error(n.error);
    case NodeKind::Missing:
      return Value();
    case NodeKind::Name:
      return name(n, array_mode);
    case NodeKind::Verbatim:
      return Value::error(ErrorCode::Name);
    case NodeKind::TableRef:
      return table_ref(n);
    case NodeKind::Ref: {
      auto rect = ref_rect(n.ref, origin);
      if (!rect) return Operand::error(ErrorCode::Ref);
      // Only the aggregate functions read a reference across sheets (see visit_args).
      if (n.ref.sheet2 != kNoSheet) return Operand::error(ErrorCode::Value);
      return RangeRef{n.ref.sheet == kNoSheet ? sheet : n.ref.sheet, *rect};
    }
    case NodeKind::ExtRef:
      return external_ref(n);
    case NodeKind::ExtName:
      return external_name(n, array_mode);
    case NodeKind::Paren:
      return eval(n.kids[0], array_mode);
    case NodeKind::Array: {
      auto cols = static_cast<std::int32_t>(n.number);
      auto a = Array::dense(static_cast<std::int32_t>(n.kids.size()) / cols, cols);
      for (std::size_t k = 0; k < n.kids.size(); ++k) a->data[k] = eval(n.kids[k], false).value();
      return ArrayPtr(a);
    }
    case NodeKind::Unary:
    case NodeKind::Percent: {
      Operand a = eval(n.kids[0], array_mode);
      auto apply = [kind = n.kind, op = n.op](std::span<const Value> v) -> Value {
        if (kind == NodeKind::Unary && op == Op::Plus) return v[0];
        auto x = to_number(v[0]);
        if (!x) return Value::error(*x.error);
        return number_value(kind == NodeKind::Percent ? x.value / 100 : -x.value);
      };
      if (n.kind == NodeKind::Unary && n.op == Op::Plus) return a;
      if (array_mode && a.is_multi()) return elementwise({a}, apply);
      Value v = scalar(a);
      return apply(std::span<const Value>(&v, 1));
    }
    case NodeKind::Binary:
      return binary(n, array_mode);
    case NodeKind::Call:
      return call(n, array_mode);
  }
  return Operand::error(ErrorCode::Value);
}

Value evaluate(const Formula& f, SheetId sheet, CellPos origin, EvalContext& ctx) {
  try {
    Evaluator ev(f, sheet, origin, ctx);
    Value v;
    if (f.array.rows > 0) {
      // An array formula's cell: its element of the array, a single row or column
      // repeated across the range, #N/A beyond the array.
      Operand o = ev.eval(f.root, true);
      if (o.is_value()) {
        v = o.value();
      } else {
        ArrayPtr a = ev.array(o);
        std::int32_t r = a->rows == 1 ? 0 : f.array.row, c = a->cols == 1 ? 0 : f.array.col;
        v = r < a->rows && c < a->cols ? a->at(r, c) : Value::error(ErrorCode::NA);
      }
    } else {
      v = ev.scalar(ev.eval(f.root, false));
    }
    if (v.is_empty()) return Value(0.0);  // =A1 of a blank cell shows 0
    return v;
  } catch (const std::bad_alloc&) {
    return Value::error(ErrorCode::Num);
  } catch (const std::exception&) {
    // Bad data never escapes as an exception; anything unforeseen is #VALUE!.
    return Value::error(ErrorCode::Value);
  }
}

}  // namespace engine::formula
