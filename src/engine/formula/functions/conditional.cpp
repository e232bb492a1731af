// COUNTIF, SUMIF, AVERAGEIF and their several-criteria forms. Ranges are read
// as arrays (shared through the cache), and the blank cells beyond the used part
// of a whole column are handled in one step.

#include <map>
#include <string>

#include "engine/formula/criteria.hpp"
#include "engine/formula/functions/registry.hpp"
#include "engine/formula/functions/rounding.hpp"

namespace engine::formula {

namespace {

struct Pair {
  ArrayPtr range;
  Criterion criterion;
};

// A range argument: references and arrays only.
Result<ArrayPtr> range_arg(Call& c, std::size_t i) {
  Operand o = c.operand(i);
  if (o.is_value()) return o.value().is_error() ? o.value().error_code() : ErrorCode::Value;
  return c.ev.array(o);
}

// Visits the positions where every criterion holds; `count` > 1 stands for that
// many identical positions beyond all stored data.
template <class F>
std::optional<ErrorCode> for_matches(const std::vector<Pair>& pairs, const ArrayPtr& values,
                                     F&& visit) {
  std::int32_t rows = pairs[0].range->rows, cols = pairs[0].range->cols;
  std::int32_t sr = 0, sc = 0;
  auto extend = [&](const ArrayPtr& a) {
    sr = std::max(sr, a->stored_rows);
    sc = std::max(sc, a->stored_cols);
  };
  for (const auto& p : pairs) {
    if (p.range->rows != rows || p.range->cols != cols) return ErrorCode::Value;
    extend(p.range);
  }
  if (values) {
    if (values->rows != rows || values->cols != cols) return ErrorCode::Value;
    extend(values);
  }
  static const Value kEmpty;
  for (std::int32_t r = 0; r < sr; ++r) {
    for (std::int32_t c = 0; c < sc; ++c) {
      bool all = true;
      for (const auto& p : pairs) {
        if (!p.criterion.matches(p.range->at(r, c))) {
          all = false;
          break;
        }
      }
      if (all) visit(values ? values->at(r, c) : kEmpty, std::int64_t{1});
    }
  }
  std::int64_t rest = std::int64_t{rows} * cols - std::int64_t{sr} * sc;
  if (rest > 0) {
    bool all = true;
    for (const auto& p : pairs) all = all && p.criterion.matches(p.range->fill);
    if (all) visit(values ? values->fill : kEmpty, rest);
  }
  return std::nullopt;
}

// Reads (range, criterion) pairs from argument `first` on.
Result<std::vector<Pair>> pairs_from(Call& c, std::size_t first) {
  if ((c.size() - first) % 2 != 0 || c.size() <= first) return ErrorCode::Value;
  std::vector<Pair> out;
  for (std::size_t i = first; i + 1 < c.size(); i += 2) {
    auto r = range_arg(c, i);
    if (!r) return *r.error;
    out.push_back({r.value, Criterion(c.value(i + 1))});
  }
  return out;
}

// SUMIF's third argument takes the shape of the first, from its top-left cell.
Result<ArrayPtr> sized_like(Call& c, std::size_t i, const ArrayPtr& like) {
  Operand o = c.operand(i);
  if (o.is_ref()) {
    Rect r = o.ref().rect;
    r.bottom = std::min(kMaxRows, r.top + like->rows - 1);
    r.right = std::min(kMaxCols, r.left + like->cols - 1);
    return c.ev.array(RangeRef{o.ref().sheet, r});
  }
  if (o.is_value()) return o.value().is_error() ? o.value().error_code() : ErrorCode::Value;
  return o.array();
}

Operand sum_or_average(const std::vector<Pair>& pairs, const ArrayPtr& values, bool average) {
  double sum = 0, n = 0;
  std::optional<ErrorCode> error;
  auto bad = for_matches(pairs, values, [&](const Value& v, std::int64_t count) {
    if (v.is_error() && !error) error = v.error_code();
    if (v.is_number()) {
      sum = add_cancelling(sum, v.number() * static_cast<double>(count));
      n += static_cast<double>(count);
    }
  });
  if (bad) return Operand::error(*bad);
  if (error) return Operand::error(*error);
  if (average) {
    if (n == 0) return Operand::error(ErrorCode::Div0);
    return number_value(sum / n);
  }
  return number_value(sum);
}

// A criterion argument given as a range or array in an array context (the usual
// SUMPRODUCT(1/COUNTIF(A1:A9,A1:A9))) gives one result per criterion, in its shape.
// Equal criteria share one result, so a long list of repeated names stays cheap.
Operand per_criterion(Call& c, std::size_t i, const std::function<Value(const Value&)>& one) {
  Operand crit = c.operand(i);
  if (!c.array_mode || !crit.is_multi()) return one(c.ev.scalar(crit));
  ArrayPtr in = c.ev.array(crit);
  std::map<double, Value> numbers;
  std::map<std::string, Value> texts;
  std::map<int, Value> others;  // blank, booleans and errors by kind and code
  auto result_of = [&](const Value& v) -> Value {
    auto once = [&](auto& seen, const auto& key) {
      auto it = seen.find(key);
      if (it == seen.end()) it = seen.emplace(key, one(v)).first;
      return it->second;
    };
    if (v.is_number()) return once(numbers, v.number());
    if (v.is_text()) return once(texts, v.text());
    int code = v.is_bool() ? 2 + v.boolean_value() : 0;
    if (v.is_error()) code = 16 + static_cast<int>(v.error_code());
    return once(others, code);
  };
  auto out = std::make_shared<Array>(*in);
  for (Value& v : out->data) v = result_of(v);
  out->fill = result_of(in->fill);
  return ArrayPtr(out);
}

double count_matches(const ArrayPtr& range, const Criterion& criterion) {
  std::vector<Pair> pairs{{range, criterion}};
  double n = 0;
  for_matches(pairs, nullptr,
              [&](const Value&, std::int64_t count) { n += static_cast<double>(count); });
  return n;
}

Operand fn_countif(Call& c) {
  if (!is_long_reference(c, 0)) {
    auto r = range_arg(c, 0);
    if (!r) return Operand::error(*r.error);
    return per_criterion(c, 1, [&](const Value& criterion) {
      return Value(count_matches(r.value, Criterion(criterion)));
    });
  }
  // A long reference: an ordering against a number (">=60") is counted in its sorted
  // numbers, shared by every COUNTIF over it; other criteria look at every cell.
  std::shared_ptr<const std::vector<double>> sorted;
  ArrayPtr cells;
  return per_criterion(c, 1, [&](const Value& criterion) {
    const Criterion test(criterion);
    if (test.orders_numbers() && !sorted) sorted = shared_sorted_numbers(c, 0);
    if (test.orders_numbers() && sorted)
      return Value(static_cast<double>(test.count_in_sorted(*sorted)));
    if (!cells) cells = c.ev.array(c.operand(0));
    return Value(count_matches(cells, test));
  });
}

Operand fn_countifs(Call& c) {
  auto pairs = pairs_from(c, 0);
  if (!pairs) return Operand::error(*pairs.error);
  double n = 0;
  auto bad = for_matches(pairs.value, nullptr, [&](const Value&, std::int64_t count) {
    n += static_cast<double>(count);
  });
  if (bad) return Operand::error(*bad);
  return Value(n);
}

Operand sumif(Call& c, bool average) {
  auto r = range_arg(c, 0);
  if (!r) return Operand::error(*r.error);
  ArrayPtr values = r.value;
  if (c.size() > 2 && !c.missing(2)) {
    auto v = sized_like(c, 2, r.value);
    if (!v) return Operand::error(*v.error);
    values = v.value;
  }
  return per_criterion(c, 1, [&](const Value& criterion) {
    std::vector<Pair> pairs{{r.value, Criterion(criterion)}};
    return c.ev.scalar(sum_or_average(pairs, values, average));
  });
}

Operand sumifs(Call& c, bool average) {
  auto values = range_arg(c, 0);
  if (!values) return Operand::error(*values.error);
  auto pairs = pairs_from(c, 1);
  if (!pairs) return Operand::error(*pairs.error);
  return sum_or_average(pairs.value, values.value, average);
}

// MAXIFS and MINIFS(values, range1, criterion1, ...): 0 when nothing matches.
Operand extreme_ifs(Call& c, bool max) {
  auto values = range_arg(c, 0);
  if (!values) return Operand::error(*values.error);
  auto pairs = pairs_from(c, 1);
  if (!pairs) return Operand::error(*pairs.error);
  std::optional<double> best;
  std::optional<ErrorCode> error;
  auto bad = for_matches(pairs.value, values.value, [&](const Value& v, std::int64_t) {
    if (v.is_error() && !error) error = v.error_code();
    if (!v.is_number()) return;
    if (!best || (max ? v.number() > *best : v.number() < *best)) best = v.number();
  });
  if (bad) return Operand::error(*bad);
  if (error) return Operand::error(*error);
  return Value(best.value_or(0.0));
}

}  // namespace

void add_conditional_functions(std::vector<FunctionDef>& out) {
  out.push_back({"COUNTIF", 2, 2, fn_countif});
  out.push_back({"COUNTIFS", 2, -1, fn_countifs});
  out.push_back({"SUMIF", 2, 3, [](Call& c) { return sumif(c, false); }});
  out.push_back({"AVERAGEIF", 2, 3, [](Call& c) { return sumif(c, true); }});
  out.push_back({"SUMIFS", 3, -1, [](Call& c) { return sumifs(c, false); }});
  out.push_back({"AVERAGEIFS", 3, -1, [](Call& c) { return sumifs(c, true); }});
  out.push_back({"MAXIFS", 3, -1, [](Call& c) { return extreme_ifs(c, true); }});
  out.push_back({"MINIFS", 3, -1, [](Call& c) { return extreme_ifs(c, false); }});
}

}  // namespace engine::formula
