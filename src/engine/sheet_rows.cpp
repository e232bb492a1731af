#include "engine/sheet_rows.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/sheet_impl.hpp"

namespace engine {

struct SheetRows::Cells {
  Sheet::Impl impl;       // impl.rows[0] is row `base`
  std::int32_t base = 0;  // 0 while no cell is stored
};

SheetRows::SheetRows(const Sheet& sheet) : sheet_(sheet), cells_(std::make_unique<Cells>()) {}
SheetRows::~SheetRows() = default;
SheetRows::SheetRows(SheetRows&&) noexcept = default;

std::int32_t SheetRows::local(std::int32_t row) {
  first_ = first_ == 0 ? row : std::min(first_, row);
  last_ = std::max(last_, row);
  std::int32_t& base = cells_->base;
  if (base == 0) base = row;
  if (row < base) {
    auto& rows = cells_->impl.rows;
    rows.insert(rows.begin(), static_cast<std::size_t>(base - row), Row{});
    base = row;
  }
  return row - base + 1;
}

StyleId SheetRows::default_style_at(std::int32_t row, std::int32_t col) const {
  if (auto it = row_styles_.find(row); it != row_styles_.end()) return it->second;
  const auto& cols = sheet_.column_styles();
  if (auto it = cols.find(col); it != cols.end()) return it->second;
  return sheet_.sheet_style();
}

void SheetRows::set_value(std::int32_t row, std::int32_t col, const Value& v) {
  check_cell(row, col);
  Sheet::Impl& im = cells_->impl;
  CellEntry* e = cells_->base ? im.find(row - cells_->base + 1, col) : nullptr;
  if (v.is_empty() && !e) return;
  if (!e) {
    const StyleId style = default_style_at(row, col);
    e = &im.get_or_create(local(row), col, style);
  }
  im.set_plain(*e, v);
}

void SheetRows::set_text_id(std::int32_t row, std::int32_t col, TextId id) {
  check_cell(row, col);
  const StyleId style = default_style_at(row, col);
  cells_->impl.set_text(cells_->impl.get_or_create(local(row), col, style), id);
}

void SheetRows::set_formula_ptr(std::int32_t row, std::int32_t col, formula::FormulaPtr f) {
  check_cell(row, col);
  const StyleId style = default_style_at(row, col);
  cells_->impl.set_formula(cells_->impl.get_or_create(local(row), col, style), std::move(f));
}

void SheetRows::keep_formula_result(std::int32_t row, std::int32_t col, const Value& stored) {
  if (cells_->base)
    cells_->impl.keep_result(cells_->impl.find(row - cells_->base + 1, col), stored);
}

void SheetRows::set_style_id(std::int32_t row, std::int32_t col, StyleId id) {
  check_cell(row, col);
  Sheet::Impl& im = cells_->impl;
  CellEntry* e = cells_->base ? im.find(row - cells_->base + 1, col) : nullptr;
  if (!e) {
    if (id == default_style_at(row, col)) return;
    e = &im.get_or_create(local(row), col, id);
  }
  e->style = id;
}

void SheetRows::set_row_height(std::int32_t row, double height) {
  check_row_height(row, height);
  heights_[row] = height;
  first_ = first_ == 0 ? row : std::min(first_, row);
  last_ = std::max(last_, row);
}

void SheetRows::set_row_style(std::int32_t row, StyleId id) {
  row_styles_[row] = id;
  first_ = first_ == 0 ? row : std::min(first_, row);
  last_ = std::max(last_, row);
}

void Sheet::adopt_rows(SheetRows&& piece) {
  Impl& to = *impl_;
  for (auto& [row, height] : piece.heights_) row_heights_[row] = height;
  for (auto& [row, style] : piece.row_styles_) row_styles_[row] = style;
  SheetRows::Cells& from = *piece.cells_;
  if (from.base == 0) return;
  if (static_cast<std::size_t>(from.base) <= to.rows.size())
    throw std::logic_error("rows adopted over rows the sheet holds");
  // Formula slots keep their order after the sheet's own; entries name them anew.
  const auto offset = static_cast<std::uint32_t>(to.slots.size());
  to.rows.resize(static_cast<std::size_t>(from.base - 1));
  to.rows.reserve(to.rows.size() + from.impl.rows.size());
  for (Row& row : from.impl.rows) {
    for (CellEntry& e : row.cells)
      if (e.kind == CellKind::Formula) e.data.id += offset;
    to.rows.push_back(std::move(row));
  }
  to.slots.reserve(to.slots.size() + from.impl.slots.size());
  for (FormulaSlot& slot : from.impl.slots) to.slots.push_back(std::move(slot));
  for (std::uint32_t id : from.impl.free_slots) to.free_slots.push_back(id + offset);
  to.formula_count += from.impl.formula_count;
  for (SheetId id : from.impl.named_sheets)
    if (!to.may_name(id)) to.named_sheets.push_back(id);
  from = SheetRows::Cells{};
  piece.first_ = piece.last_ = 0;
  changed();
}

}  // namespace engine
