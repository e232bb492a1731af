#pragma once
// A tiny workbook for the formula tests: cells per sheet, formula cells evaluated
// on demand through the real engine.

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "engine/formula/ast.hpp"

namespace engine::formula {

// Failure messages show a formula as R1C1 text with sheet ids.
inline void PrintTo(const Formula& f, std::ostream* os) {
  SheetNames ids;
  ids.name_of = [](SheetId id) { return std::string(1, '#').append(std::to_string(id)); };
  *os << to_r1c1(f, ids) << " (" << f.nodes.size() << " nodes)";
}

}  // namespace engine::formula

namespace engine::formula::testing {

class FakeBook : public EvalContext {
 public:
  SheetId add_sheet(const std::string& name) {
    SheetId id = next_id_++;
    names_[id] = name;
    return id;
  }
  SheetNames sheet_names() {
    SheetNames n;
    n.find = [this](std::string_view name) { return find_sheet(name); };
    n.name_of = [this](SheetId id) { return names_.at(id); };
    return n;
  }
  void set(SheetId sheet, std::int32_t row, std::int32_t col, Value v) {
    cells_[sheet][{row, col}] = Cell{std::move(v), nullptr};
    grow(sheet, row, col);
    cache_.clear();
  }
  void set(SheetId sheet, const std::string& a1, Value v) {
    auto r = parse_a1_rect(a1);
    set(sheet, r->top, r->left, std::move(v));
  }
  void set_formula(SheetId sheet, const std::string& a1, const std::string& text) {
    auto r = parse_a1_rect(a1);
    cells_[sheet][{r->top, r->left}] =
        Cell{Value(), parse_a1(text, {r->top, r->left}, sheet_names())};
    grow(sheet, r->top, r->left);
    cache_.clear();
  }
  Value eval(const std::string& text, SheetId sheet, CellPos at = {200, 200}) {
    auto f = parse_a1(text, at, sheet_names());
    return evaluate(*f, sheet, at, *this);
  }

  Value cell_value(SheetId sheet, std::int32_t row, std::int32_t col) override {
    auto s = cells_.find(sheet);
    if (s == cells_.end()) return Value();
    auto it = s->second.find({row, col});
    if (it == s->second.end()) return Value();
    if (it->second.formula) return evaluate(*it->second.formula, sheet, {row, col}, *this);
    return it->second.value;
  }
  void for_each_value(
      SheetId sheet, const Rect& rect,
      const std::function<void(std::int32_t, std::int32_t, const Value&)>& visit) override {
    ++range_reads;
    auto s = cells_.find(sheet);
    if (s == cells_.end()) return;
    for (auto it = s->second.lower_bound({rect.top, rect.left});
         it != s->second.end() && it->first.first <= rect.bottom; ++it) {
      auto [row, col] = it->first;
      if (col < rect.left || col > rect.right) continue;
      Value v = cell_value(sheet, row, col);
      if (!v.is_empty()) visit(row, col, v);
    }
  }
  CellPos used_extent(SheetId sheet) override {
    auto it = used_.find(sheet);
    return it == used_.end() ? CellPos{0, 0} : it->second;
  }
  std::optional<SheetId> find_sheet(std::string_view name) override {
    auto lower = [](std::string_view s) {
      std::string out(s);
      for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return out;
    };
    for (const auto& [id, n] : names_) {
      if (lower(n) == lower(name)) return id;
    }
    return std::nullopt;
  }
  std::string sheet_name(SheetId id) override { return names_.at(id); }
  double random() override { return 0.25; }
  double now() override { return 45352.75; }  // 2024-03-01 18:00
  EvalCache& cache() override { return cache_; }

  int range_reads = 0;

 private:
  struct Cell {
    Value value;
    FormulaPtr formula;
  };
  void grow(SheetId sheet, std::int32_t row, std::int32_t col) {
    auto [it, fresh] = used_.try_emplace(sheet, CellPos{0, 0});
    it->second.row = std::max(it->second.row, row);
    it->second.col = std::max(it->second.col, col);
  }
  SheetId next_id_ = 1;
  std::map<SheetId, CellPos> used_;
  std::map<SheetId, std::string> names_;
  std::map<SheetId, std::map<std::pair<std::int32_t, std::int32_t>, Cell>> cells_;
  EvalCache cache_;
};

}  // namespace engine::formula::testing
