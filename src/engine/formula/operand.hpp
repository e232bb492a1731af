#pragma once
// What an expression evaluates to inside the evaluator: a plain value, a
// reference to cells, or an array (intermediate results such as A1:A5>3).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/address.hpp"
#include "engine/value.hpp"

namespace engine::formula {

struct RangeRef {
  SheetId sheet = kNoSheet;  // always a real sheet here
  Rect rect;
};

// Arrays from whole columns would be a million cells; only the part inside the
// sheet's used extent is stored, and every cell beyond it equals `fill`.
struct Array {
  std::int32_t rows = 1, cols = 1;
  std::int32_t stored_rows = 0, stored_cols = 0;
  std::vector<Value> data;  // stored_rows * stored_cols, row by row
  Value fill;

  static std::shared_ptr<Array> dense(std::int32_t rows, std::int32_t cols) {
    auto a = std::make_shared<Array>();
    a->rows = a->stored_rows = rows;
    a->cols = a->stored_cols = cols;
    a->data.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    return a;
  }
  const Value& at(std::int32_t r, std::int32_t c) const {
    if (r < stored_rows && c < stored_cols) {
      return data[static_cast<std::size_t>(r) * static_cast<std::size_t>(stored_cols) +
                  static_cast<std::size_t>(c)];
    }
    return fill;
  }
  std::int64_t size() const { return std::int64_t{rows} * cols; }
  std::int64_t stored() const { return std::int64_t{stored_rows} * stored_cols; }
  // Visits every element once; the cells beyond the stored part come as one call
  // with their count.
  template <class F>
  void for_each(F&& visit) const {
    for (const Value& v : data) visit(v, std::int64_t{1});
    if (size() > stored()) visit(fill, size() - stored());
  }
};
using ArrayPtr = std::shared_ptr<const Array>;

class Operand {
 public:
  Operand() = default;
  // Not inlined: GCC 12 otherwise warns (falsely) about the unused string of a
  // moved Value at every call site.
  [[gnu::noinline]] Operand(Value v)
      : value_(std::move(v)) {}                       // NOLINT(google-explicit-constructor)
  Operand(RangeRef r) : kind_(Kind::Ref), ref_(r) {}  // NOLINT
  Operand(ArrayPtr a) : kind_(Kind::Array), array_(std::move(a)) {}  // NOLINT
  static Operand error(ErrorCode e) { return Operand(Value::error(e)); }

  bool is_value() const { return kind_ == Kind::Value; }
  bool is_ref() const { return kind_ == Kind::Ref; }
  bool is_array() const { return kind_ == Kind::Array; }
  const Value& value() const { return value_; }
  const RangeRef& ref() const { return ref_; }
  const ArrayPtr& array() const { return array_; }
  // A reference or array of more than one cell.
  bool is_multi() const {
    return (is_ref() && ref().rect.size() > 1) || (is_array() && array()->size() > 1);
  }

 private:
  // Plain members rather than a variant of variants: simpler for the optimiser
  // and cheap, since only one of them is ever filled.
  enum class Kind : std::uint8_t { Value, Ref, Array };
  Kind kind_ = Kind::Value;
  Value value_;
  RangeRef ref_;
  ArrayPtr array_;
};

}  // namespace engine::formula
