#pragma once
// The built-in functions. A function is either "scalar" (takes single values;
// the evaluator maps it over arrays in an array context) or "raw" (gets the
// argument nodes, decides itself how to evaluate them).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/formula/coerce.hpp"
#include "engine/formula/evaluator.hpp"

namespace engine::formula {

class Call {
 public:
  Call(Evaluator& ev, const std::vector<std::int32_t>& args, bool array_mode)
      : ev(ev), args(args), array_mode(array_mode) {}
  std::size_t size() const { return args.size(); }
  bool missing(std::size_t i) const {
    return i >= args.size() || ev.f.nodes[args[i]].kind == NodeKind::Missing;
  }
  Operand operand(std::size_t i) const { return ev.eval(args[i], array_mode); }
  Value value(std::size_t i) const { return ev.scalar(operand(i)); }

  Evaluator& ev;
  const std::vector<std::int32_t>& args;
  bool array_mode;
};

using RawFn = Operand (*)(Call&);
using ScalarFn = Value (*)(std::span<const Value>);

struct FunctionDef {
  std::string_view name;
  int min_args = 0;
  int max_args = 0;  // -1: any number
  RawFn raw = nullptr;
  ScalarFn scalar = nullptr;
  bool array_args = false;  // arguments are evaluated in an array context
  bool is_volatile = false;
};

const FunctionDef* find_function(std::string_view upper_name);

// Argument `i` of a scalar function as a number: `fallback` when it is not given,
// blank as 0, an error or text that is no number as its error.
Result<double> number_arg(std::span<const Value> a, std::size_t i, double fallback = 0);
// Argument `i` truncated to a whole number.
Result<double> integer_arg(std::span<const Value> a, std::size_t i, double fallback = 0);
// Text that reads as a date, a time or both ("2024-03-01", "2024/3/1 8:30",
// "2024年3月1日", "3/1/2024", "8:30 PM") as a serial number; a date without its year
// is in `this_year`.
std::optional<double> parse_date_time(std::string_view text, int this_year);
// Evaluates every argument as a number, then calls `fn`.
// and evaluates every argument as a number, then calls `fn`.
template <class F>
Value with_numbers(std::span<const Value> a, F&& fn) {
  double x[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < a.size() && i < 6; ++i) {
    auto n = number_arg(a, i);
    if (!n) return Value::error(*n.error);
    x[i] = n.value;
  }
  return fn(x);
}

void add_math_functions(std::vector<FunctionDef>& out);
void add_statistics_functions(std::vector<FunctionDef>& out);
void add_text_functions(std::vector<FunctionDef>& out);
void add_logical_functions(std::vector<FunctionDef>& out);
void add_lookup_functions(std::vector<FunctionDef>& out);
void add_conditional_functions(std::vector<FunctionDef>& out);
void add_information_functions(std::vector<FunctionDef>& out);
void add_datetime_functions(std::vector<FunctionDef>& out);
void add_financial_functions(std::vector<FunctionDef>& out);
void add_engineering_functions(std::vector<FunctionDef>& out);

// Shared by the aggregate functions: visits the values of the arguments. Values
// typed in as arguments come with from_range=false (and must be coerced), those
// in references and arrays with true. `count` repeats a value (the unused part
// of a whole column). Returns false to stop early.
using ArgVisitor = std::function<bool(const Value& v, bool from_range, std::int64_t count)>;
void visit_args(Call& call, const ArgVisitor& visit, std::size_t first = 0);
// visit_args for argument `i` alone; false when the visitor stopped.
bool visit_arg(Call& call, std::size_t i, const ArgVisitor& visit);

// The numbers of a reference in reading order, and the first error value among its
// cells (other values are left out).
struct RangeNumbers {
  std::vector<double> numbers;
  std::optional<ErrorCode> error;
};
// A long reference: a reference (of one sheet) of at least this many used cells.
constexpr std::int64_t kSharedRangeCells = 64;
bool is_long_reference(Call& call, std::size_t i);
// Argument `i` read that way, once per cache lifetime, when it is a long reference, so
// that AVERAGE, MAX, MIN, STDEVP and COUNT over the same scores read them once;
// nullptr otherwise.
std::shared_ptr<const RangeNumbers> shared_numbers(Call& call, std::size_t i);
// Those numbers in ascending order (COUNTIF's ">=60" over the same scores).
std::shared_ptr<const std::vector<double>> shared_sorted_numbers(Call& call, std::size_t i);

// The numbers of aggregate arguments by the usual rules: literal text that reads as
// a number and booleans count, text and booleans inside ranges are skipped, and the
// first error wins.
Result<std::vector<double>> collect_numbers(Call& call, std::size_t first = 0);

// Argument `i` as an array (a single value is 1x1); an error value gives its error.
Result<ArrayPtr> array_arg(Call& call, std::size_t i);

}  // namespace engine::formula
