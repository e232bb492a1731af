#pragma once
// Rows of a sheet's cells built apart from the sheet: a file reader fills one for each
// piece of a large sheet part on a thread of its own, and the sheet then takes the
// pieces' rows in one move each (Sheet::adopt_rows) instead of being filled cell by cell.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/formula/formula.hpp"
#include "engine/string_pool.hpp"
#include "engine/style.hpp"
#include "engine/value.hpp"

namespace engine {

class Sheet;

class SheetRows {
 public:
  // Rows for `sheet`, which is only read (its column and sheet formats, for the style
  // an unstored cell takes) and must not change while these rows are filled.
  explicit SheetRows(const Sheet& sheet);
  ~SheetRows();
  SheetRows(SheetRows&&) noexcept;
  SheetRows& operator=(SheetRows&&) = delete;
  SheetRows(const SheetRows&) = delete;
  SheetRows& operator=(const SheetRows&) = delete;

  // As the Sheet's calls of the same names do on a sheet being read.
  void set_value(std::int32_t row, std::int32_t col, const Value& v);
  void set_text_id(std::int32_t row, std::int32_t col, TextId id);
  void set_formula_ptr(std::int32_t row, std::int32_t col, formula::FormulaPtr f);
  void keep_formula_result(std::int32_t row, std::int32_t col, const Value& stored);
  void set_style_id(std::int32_t row, std::int32_t col, StyleId id);
  void set_row_height(std::int32_t row, double height);
  void set_row_style(std::int32_t row, StyleId id);

  // The first and last row anything was set in; 0 and 0 when nothing was.
  std::int32_t first_row() const { return first_; }
  std::int32_t last_row() const { return last_; }

 private:
  friend class Sheet;
  struct Cells;
  StyleId default_style_at(std::int32_t row, std::int32_t col) const;
  // Where `row` is among the stored rows (rows before the first are made).
  std::int32_t local(std::int32_t row);

  const Sheet& sheet_;
  std::unique_ptr<Cells> cells_;
  std::int32_t first_ = 0, last_ = 0;
  std::map<std::int32_t, double> heights_;
  std::map<std::int32_t, StyleId> row_styles_;
};

}  // namespace engine
