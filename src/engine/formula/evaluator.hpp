#pragma once
// Walks a formula's nodes and produces operands. Outside an array context a
// multi-cell reference used as one value is implicitly intersected with the
// formula's row or column; inside one (arguments of SUMPRODUCT, SUM, ...)
// operators work element by element.

#include <functional>
#include <optional>
#include <span>

#include "engine/formula/ast.hpp"
#include "engine/formula/operand.hpp"

namespace engine::formula {

class Evaluator {
 public:
  Evaluator(const Formula& f, SheetId sheet, CellPos origin, EvalContext& ctx)
      : f(f), sheet(sheet), origin(origin), ctx(ctx) {}

  Operand eval(std::int32_t node, bool array_mode);
  // One value from an operand: implicit intersection for references, the first
  // element of an array.
  Value scalar(const Operand& o);
  // Arrays for references (the used part only, shared through the cache when large);
  // a value becomes a 1x1 array.
  ArrayPtr array(const Operand& o);
  // The part of `r` inside the used extent of `sheet`, or nullopt when none is.
  std::optional<Rect> clip(SheetId s, const Rect& r);
  // Applies `fn` element by element over operands, broadcasting single values and
  // single rows/columns; mismatched positions are #N/A.
  Operand elementwise(const std::vector<Operand>& in,
                      const std::function<Value(std::span<const Value>)>& fn);

  const Formula& f;
  SheetId sheet;
  CellPos origin;
  EvalContext& ctx;

 private:
  Operand binary(const Node& n, bool array_mode);
  Operand name(const Node& n, bool array_mode);
  Operand table_ref(const Node& n);
  Operand external_ref(const Node& n);
  Operand external_name(const Node& n, bool array_mode);
  int name_depth_ = 0;  // names met inside names
  Operand call(const Node& n, bool array_mode);
};

Value scalar_binary(Op op, const Value& a, const Value& b);

}  // namespace engine::formula
