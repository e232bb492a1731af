#pragma once
// Cell storage of a sheet (engine internal). Rows are a dense vector up to the last
// stored row; each row keeps its cells sorted by column. A cell entry is 16 bytes:
// numbers inline, texts as interned ids, formulas as an index into the slot table.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/formula/formula.hpp"
#include "engine/sheet.hpp"
#include "engine/string_pool.hpp"

namespace engine {

enum class CellKind : std::uint8_t { StyleOnly, Number, Text, Bool, Error, Formula };

struct CellEntry {
  std::uint16_t col0 = 0;  // column - 1
  CellKind kind = CellKind::StyleOnly;
  std::uint8_t small = 0;  // bool value or error code
  StyleId style = kDefaultStyle;
  union {
    double number;
    std::uint32_t id;  // text id or formula slot
  } data{0.0};

  std::int32_t col() const { return col0 + 1; }
};
static_assert(sizeof(CellEntry) == 16);

struct FormulaSlot {
  formula::FormulaPtr formula;
  Value result;
  std::uint64_t computed_gen = 0;  // generation the result belongs to
  std::uint64_t visiting_gen = 0;  // generation in which evaluation began (cycle check)
};

struct Row {
  std::vector<CellEntry> cells;  // sorted by column
};

struct Sheet::Impl {
  std::vector<Row> rows;  // rows[r - 1]
  std::vector<FormulaSlot> slots;
  std::vector<std::uint32_t> free_slots;
  std::size_t formula_count = 0;
  // Every sheet a formula here has named in a reference (Sheet!A1), so an edit of
  // another sheet can pass this one by. Only ever grows while the sheet lives, which
  // keeps it a superset whatever the formulas become.
  std::vector<SheetId> named_sheets;

  bool may_name(SheetId sheet) const;

  const CellEntry* find(std::int32_t row, std::int32_t col) const;
  CellEntry* find(std::int32_t row, std::int32_t col);
  // The entry for (row, col), created with `style` when missing.
  CellEntry& get_or_create(std::int32_t row, std::int32_t col, StyleId style);
  void erase(std::int32_t row, std::int32_t col);

  std::uint32_t new_slot(formula::FormulaPtr f);
  void set_text(CellEntry& e, TextId id);
  void set_formula(CellEntry& e, formula::FormulaPtr f);
  // The result a file stored for the formula of `e` (see Sheet::keep_formula_result).
  void keep_result(CellEntry* e, const Value& stored);
  void release(CellEntry& e);  // frees what the entry's payload owns
  Value plain_value(const CellEntry& e) const;
  void set_plain(CellEntry& e, const Value& v);
  void trim();  // drops empty trailing rows
};

// Throws the engine's error for a cell outside the sheet.
void check_cell(std::int32_t row, std::int32_t col);
// Same for a row height a row cannot have.
void check_row_height(std::int32_t row, double height);

// Each stored entry inside `r`, row by row in column order, straight over each row's run
// of entries, as visit(row, entry); inlined where a whole table is read at a time. On a
// sheet that is not const, `visit` may change an entry but not add or remove one.
template <typename Im, typename Visit>
  requires std::same_as<std::remove_const_t<Im>, Sheet::Impl>
void for_each_stored(Im& im, const Rect& r, Visit&& visit) {
  const auto last = std::min<std::int32_t>(r.bottom, static_cast<std::int32_t>(im.rows.size()));
  for (std::int32_t row = r.top; row <= last; ++row) {
    auto& cells = im.rows[static_cast<std::size_t>(row - 1)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), r.left - 1,
                               [](const CellEntry& e, int c0) { return e.col0 < c0; });
    for (; it != cells.end() && it->col() <= r.right; ++it) visit(row, *it);
  }
}

}  // namespace engine
