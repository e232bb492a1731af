#include "engine/formula/functions/registry.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/formula/cache.hpp"

namespace engine::formula {

const FunctionDef* find_function(std::string_view upper_name) {
  static const auto* table = [] {
    static std::vector<FunctionDef> defs;
    add_math_functions(defs);
    add_statistics_functions(defs);
    add_text_functions(defs);
    add_logical_functions(defs);
    add_lookup_functions(defs);
    add_conditional_functions(defs);
    add_information_functions(defs);
    add_datetime_functions(defs);
    add_financial_functions(defs);
    add_engineering_functions(defs);
    auto* map = new std::unordered_map<std::string_view, const FunctionDef*>();
    for (const auto& d : defs) (*map)[d.name] = &d;
    return map;
  }();
  auto it = table->find(upper_name);
  return it == table->end() ? nullptr : it->second;
}

Result<double> number_arg(std::span<const Value> a, std::size_t i, double fallback) {
  if (i >= a.size()) return fallback;
  return to_number(a[i]);
}

Result<double> integer_arg(std::span<const Value> a, std::size_t i, double fallback) {
  auto n = number_arg(a, i, fallback);
  if (!n) return n;
  return std::trunc(n.value);
}

Result<ArrayPtr> array_arg(Call& call, std::size_t i) {
  Operand o = call.operand(i);
  if (o.is_value() && o.value().is_error()) return o.value().error_code();
  return call.ev.array(o);
}

bool visit_arg(Call& call, std::size_t i, const ArgVisitor& visit) {
  if (call.missing(i)) return visit(Value(0.0), false, 1);
  const Node& node = call.ev.f.nodes[static_cast<std::size_t>(call.args[i])];
  if (node.kind == NodeKind::Ref && node.ref.sheet2 != kNoSheet) {
    // Sheet1:Sheet3!A1:B2: the same cells on every sheet of the span.
    auto rect = ref_rect(node.ref, call.ev.origin);
    if (!rect) return visit(Value::error(ErrorCode::Ref), false, 1);
    auto span = call.ev.ctx.sheet_span(node.ref.sheet, node.ref.sheet2);
    if (span.empty() && !visit(Value::error(ErrorCode::Ref), false, 1)) return false;
    bool go_on = true;
    for (SheetId sheet : span) {
      auto clipped = call.ev.clip(sheet, *rect);
      if (!clipped) continue;
      call.ev.ctx.for_each_value(sheet, *clipped, [&](std::int32_t, std::int32_t, const Value& v) {
        if (go_on) go_on = visit(v, true, 1);
      });
      if (!go_on) return false;
    }
    return true;
  }
  Operand o = call.operand(i);
  if (o.is_value()) return visit(o.value(), false, 1);
  bool go_on = true;
  if (o.is_ref()) {
    const RangeRef& r = o.ref();
    auto clipped = call.ev.clip(r.sheet, r.rect);
    if (!clipped) return true;
    call.ev.ctx.for_each_value(r.sheet, *clipped, [&](std::int32_t, std::int32_t, const Value& v) {
      if (go_on) go_on = visit(v, true, 1);
    });
  } else {
    o.array()->for_each([&](const Value& v, std::int64_t count) {
      if (go_on && !v.is_empty()) go_on = visit(v, true, count);
    });
  }
  return go_on;
}

void visit_args(Call& call, const ArgVisitor& visit, std::size_t first) {
  for (std::size_t i = first; i < call.size(); ++i)
    if (!visit_arg(call, i, visit)) return;
}

namespace {

// Argument `i` as a sheet and the used part of its rectangle when it is a long
// reference. Only a reference as it stands: evaluating anything else here would
// evaluate it twice.
std::optional<std::pair<SheetId, Rect>> long_reference(Call& call, std::size_t i) {
  if (call.missing(i)) return std::nullopt;
  const Node& node = call.ev.f.nodes[static_cast<std::size_t>(call.args[i])];
  if (node.kind != NodeKind::Ref || node.ref.sheet2 != kNoSheet) return std::nullopt;
  const auto rect = ref_rect(node.ref, call.ev.origin);
  if (!rect) return std::nullopt;
  const SheetId sheet = node.ref.sheet == kNoSheet ? call.ev.sheet : node.ref.sheet;
  const auto clipped = call.ev.clip(sheet, *rect);
  if (!clipped || clipped->size() < kSharedRangeCells) return std::nullopt;
  return std::pair{sheet, *clipped};
}

std::shared_ptr<const RangeNumbers> numbers_of(Call& call, SheetId sheet, const Rect& used) {
  return cached<RangeNumbers>(call.ev.ctx.cache(), CacheKind::Numbers, sheet, used,
                              [&]() -> std::shared_ptr<const RangeNumbers> {
                                auto out = std::make_shared<RangeNumbers>();
                                call.ev.ctx.for_each_value(
                                    sheet, used, [&](std::int32_t, std::int32_t, const Value& v) {
                                      if (v.is_number())
                                        out->numbers.push_back(v.number());
                                      else if (v.is_error() && !out->error)
                                        out->error = v.error_code();
                                    });
                                return out;
                              });
}

}  // namespace

bool is_long_reference(Call& call, std::size_t i) {
  return long_reference(call, i).has_value();
}

std::shared_ptr<const RangeNumbers> shared_numbers(Call& call, std::size_t i) {
  const auto ref = long_reference(call, i);
  return ref ? numbers_of(call, ref->first, ref->second) : nullptr;
}

std::shared_ptr<const std::vector<double>> shared_sorted_numbers(Call& call, std::size_t i) {
  const auto ref = long_reference(call, i);
  if (!ref) return nullptr;
  return cached<std::vector<double>>(call.ev.ctx.cache(), CacheKind::SortedRangeNumbers, ref->first,
                                     ref->second,
                                     [&]() -> std::shared_ptr<const std::vector<double>> {
                                       auto sorted = std::make_shared<std::vector<double>>(
                                           numbers_of(call, ref->first, ref->second)->numbers);
                                       std::sort(sorted->begin(), sorted->end());
                                       return sorted;
                                     });
}

Result<std::vector<double>> collect_numbers(Call& call, std::size_t first) {
  std::vector<double> out;
  std::optional<ErrorCode> error;
  const ArgVisitor add = [&](const Value& v, bool from_range, std::int64_t count) {
    if (v.is_error()) {
      error = v.error_code();
      return false;
    }
    if (from_range) {
      if (v.is_number()) out.insert(out.end(), static_cast<std::size_t>(count), v.number());
      return true;
    }
    auto n = to_number(v);
    if (!n) {
      error = *n.error;
      return false;
    }
    out.push_back(n.value);
    return true;
  };
  for (std::size_t i = first; i < call.size(); ++i) {
    if (auto shared = shared_numbers(call, i)) {
      if (shared->error) return *shared->error;
      out.insert(out.end(), shared->numbers.begin(), shared->numbers.end());
    } else if (!visit_arg(call, i, add)) {
      break;
    }
  }
  if (error) return *error;
  return out;
}

}  // namespace engine::formula
