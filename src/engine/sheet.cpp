#include "engine/sheet.hpp"

#include <algorithm>

#include "engine/application.hpp"
#include "engine/number_format.hpp"
#include "engine/number_text.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/workbook.hpp"

namespace engine {

// --- storage ------------------------------------------------------------------------

const CellEntry* Sheet::Impl::find(std::int32_t row, std::int32_t col) const {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return nullptr;
  const auto& cells = rows[row - 1].cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col - 1,
                             [](const CellEntry& e, int c0) { return e.col0 < c0; });
  return it != cells.end() && it->col0 == col - 1 ? &*it : nullptr;
}

CellEntry* Sheet::Impl::find(std::int32_t row, std::int32_t col) {
  return const_cast<CellEntry*>(static_cast<const Impl*>(this)->find(row, col));
}

CellEntry& Sheet::Impl::get_or_create(std::int32_t row, std::int32_t col, StyleId style) {
  if (static_cast<std::size_t>(row) > rows.size()) rows.resize(row);
  auto& cells = rows[row - 1].cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col - 1,
                             [](const CellEntry& e, int c0) { return e.col0 < c0; });
  if (it != cells.end() && it->col0 == col - 1) return *it;
  CellEntry e;
  e.col0 = static_cast<std::uint16_t>(col - 1);
  e.style = style;
  return *cells.insert(it, e);
}

void Sheet::Impl::erase(std::int32_t row, std::int32_t col) {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return;
  auto& cells = rows[row - 1].cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), col - 1,
                             [](const CellEntry& e, int c0) { return e.col0 < c0; });
  if (it != cells.end() && it->col0 == col - 1) {
    release(*it);
    cells.erase(it);
  }
}

bool Sheet::Impl::may_name(SheetId sheet) const {
  return std::find(named_sheets.begin(), named_sheets.end(), sheet) != named_sheets.end();
}

std::uint32_t Sheet::Impl::new_slot(formula::FormulaPtr f) {
  ++formula_count;
  formula::for_each_named_sheet(*f, [this](SheetId id) {
    if (!may_name(id)) named_sheets.push_back(id);
  });
  FormulaSlot slot;
  if (formula::is_uncomputed(*f) || formula::uses_names(*f))
    slot.result = Value::error(ErrorCode::Name);
  slot.formula = std::move(f);
  if (!free_slots.empty()) {
    std::uint32_t id = free_slots.back();
    free_slots.pop_back();
    slots[id] = std::move(slot);
    return id;
  }
  slots.push_back(std::move(slot));
  return static_cast<std::uint32_t>(slots.size() - 1);
}

void Sheet::Impl::set_text(CellEntry& e, TextId id) {
  release(e);
  e.kind = CellKind::Text;
  e.data.id = id;
}

void Sheet::Impl::set_formula(CellEntry& e, formula::FormulaPtr f) {
  release(e);
  e.kind = CellKind::Formula;
  e.data.id = new_slot(std::move(f));
}

void Sheet::Impl::keep_result(CellEntry* e, const Value& stored) {
  if (!e || e->kind != CellKind::Formula) return;
  FormulaSlot& slot = slots[e->data.id];
  if (formula::is_uncomputed(*slot.formula) || formula::uses_names(*slot.formula))
    slot.result = stored;
}

void Sheet::Impl::release(CellEntry& e) {
  if (e.kind == CellKind::Formula) {
    slots[e.data.id] = FormulaSlot{};
    free_slots.push_back(e.data.id);
    --formula_count;
  }
  e.kind = CellKind::StyleOnly;
  e.data.number = 0;
  e.small = 0;
}

Value Sheet::Impl::plain_value(const CellEntry& e) const {
  switch (e.kind) {
    case CellKind::Number:
      return Value(e.data.number);
    case CellKind::Text:
      return Value(text_of(e.data.id));
    case CellKind::Bool:
      return Value::boolean(e.small != 0);
    case CellKind::Error:
      return Value::error(static_cast<ErrorCode>(e.small));
    case CellKind::Formula:
      return slots[e.data.id].result;
    case CellKind::StyleOnly:
      break;
  }
  return Value();
}

void Sheet::Impl::set_plain(CellEntry& e, const Value& v) {
  release(e);
  switch (v.type()) {
    case Value::Type::Empty:
      e.kind = CellKind::StyleOnly;
      break;
    case Value::Type::Number:
      e.kind = CellKind::Number;
      e.data.number = v.number();
      break;
    case Value::Type::Text:
      e.kind = CellKind::Text;
      e.data.id = intern_text(v.text());
      break;
    case Value::Type::Bool:
      e.kind = CellKind::Bool;
      e.small = v.boolean_value() ? 1 : 0;
      break;
    case Value::Type::Error:
      e.kind = CellKind::Error;
      e.small = static_cast<std::uint8_t>(v.error_code());
      break;
  }
}

void Sheet::Impl::trim() {
  while (!rows.empty() && rows.back().cells.empty()) rows.pop_back();
}

// --- sheet ----------------------------------------------------------------------------

Sheet::Sheet(Workbook& wb, SheetId id, std::string name)
    : workbook_(&wb), id_(id), name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

Sheet::~Sheet() = default;

Application& Sheet::app() const {
  return workbook_->app();
}

void Sheet::changed() {
  if (workbook_->loading) return;
  if (!tables.empty()) sync_table_headers(*this);
  workbook_->saved = false;
  app().touch();
}

void check_cell(std::int32_t row, std::int32_t col) {
  if (!valid_pos(row, col)) throw Error("单元格引用超出工作表范围");
}

void Sheet::require_writable(const Rect& r) const {
  if (!protection_.on || !protection_.contents) return;
  // Unstored cells take the row/column/sheet default, so check those too.
  auto locked_at = [&](std::int32_t row, std::int32_t col) {
    const CellEntry* e = impl_->find(row, col);
    StyleId id = e ? e->style : default_style_at(row, col);
    return style_of(id).locked;
  };
  // The refusal names the sheet and the cell (or area) that is read-only.
  auto refuse = [&](const Rect& where) {
    throw Error("工作表“" + name_ + "”受保护，单元格 " + a1_name(where) +
                " 是只读的。要修改它，须先撤消这张工作表的保护（需要保护密码）。");
  };
  std::int64_t n = r.size();
  if (n <= 4096) {
    for (std::int32_t row = r.top; row <= r.bottom; ++row)
      for (std::int32_t col = r.left; col <= r.right; ++col)
        if (locked_at(row, col)) refuse(Rect{row, col, row, col});
    return;
  }
  // Large areas: an unstored cell in the area is almost surely locked by default.
  if (style_of(sheet_style_).locked) refuse(r);
  for (std::int32_t row = r.top; row <= std::min<std::int32_t>(r.bottom, impl_->rows.size()); ++row)
    for (const CellEntry& e : impl_->rows[row - 1].cells)
      if (r.contains(row, e.col()) && style_of(e.style).locked)
        refuse(Rect{row, e.col(), row, e.col()});
}

void Sheet::require_unprotected() const {
  if (protection_.on) {
    throw Error("工作表“" + name_ + "”受保护，无法执行此操作。请先撤消工作表保护。");
  }
}

StyleId Sheet::default_style_at(std::int32_t row, std::int32_t col) const {
  if (!row_styles_.empty()) {
    auto it = row_styles_.find(row);
    if (it != row_styles_.end()) return it->second;
  }
  if (!col_styles_.empty()) {
    auto it = col_styles_.find(col);
    if (it != col_styles_.end()) return it->second;
  }
  return sheet_style_;
}

Value Sheet::value(std::int32_t row, std::int32_t col) const {
  const CellEntry* e = impl_->find(row, col);
  if (!e) return Value();
  if (e->kind == CellKind::Formula) return app().formula_value(*this, row, col);
  return impl_->plain_value(*e);
}

void Sheet::set_value(std::int32_t row, std::int32_t col, const Value& v) {
  check_cell(row, col);
  require_writable(Rect::cell(row, col));
  CellEntry* e = impl_->find(row, col);
  if (v.is_empty() && !e) return;
  if (!e) e = &impl_->get_or_create(row, col, default_style_at(row, col));
  impl_->set_plain(*e, v);
  changed();
}

void Sheet::set_text_id(std::int32_t row, std::int32_t col, TextId id) {
  check_cell(row, col);
  require_writable(Rect::cell(row, col));
  impl_->set_text(impl_->get_or_create(row, col, default_style_at(row, col)), id);
  changed();
}

void Sheet::set_formula_ptr(std::int32_t row, std::int32_t col, formula::FormulaPtr f) {
  check_cell(row, col);
  require_writable(Rect::cell(row, col));
  impl_->set_formula(impl_->get_or_create(row, col, default_style_at(row, col)), std::move(f));
  changed();
}

void Sheet::keep_formula_result(std::int32_t row, std::int32_t col, const Value& stored) {
  impl_->keep_result(impl_->find(row, col), stored);
}

void Sheet::set_formula(std::int32_t row, std::int32_t col, std::string_view a1_text) {
  check_cell(row, col);
  auto f = formula::parse_a1(a1_text, {row, col}, workbook_->sheet_names());
  set_formula_ptr(row, col, std::move(f));
}

void Sheet::set_formula_r1c1(std::int32_t row, std::int32_t col, std::string_view r1c1_text) {
  check_cell(row, col);
  auto f = formula::parse_r1c1(r1c1_text, {row, col}, workbook_->sheet_names());
  set_formula_ptr(row, col, std::move(f));
}

void Sheet::set_input(std::int32_t row, std::int32_t col, std::string_view text) {
  if (!text.empty() && text[0] == '=' && text.size() > 1) {
    set_formula(row, col, text);
    return;
  }
  if (!text.empty() && text[0] == '\'') {
    set_value(row, col, Value(std::string(text.substr(1))));
    return;
  }
  if (text.empty()) {
    set_value(row, col, Value());
    return;
  }
  if (auto n = parse_number(text)) {
    set_value(row, col, Value(*n));
    return;
  }
  std::string upper(text);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (upper == "TRUE" || upper == "FALSE") {
    set_value(row, col, Value::boolean(upper == "TRUE"));
    return;
  }
  if (auto err = parse_error_text(text)) {
    set_value(row, col, Value::error(*err));
    return;
  }
  set_value(row, col, Value(std::string(text)));
}

bool Sheet::holds_formula(const Rect& r) const {
  bool found = false;
  for_each_stored(*impl_, r, [&found](std::int32_t, const CellEntry& e) {
    found = found || e.kind == CellKind::Formula;
  });
  return found;
}

bool Sheet::has_formula(std::int32_t row, std::int32_t col) const {
  const CellEntry* e = impl_->find(row, col);
  return e && e->kind == CellKind::Formula;
}

formula::FormulaPtr Sheet::formula(std::int32_t row, std::int32_t col) const {
  const CellEntry* e = impl_->find(row, col);
  if (!e || e->kind != CellKind::Formula) return nullptr;
  return impl_->slots[e->data.id].formula;
}

std::optional<std::string> Sheet::formula_a1(std::int32_t row, std::int32_t col) const {
  auto f = formula(row, col);
  if (!f) return std::nullopt;
  return formula::to_a1(*f, {row, col}, workbook_->sheet_names());
}

std::optional<std::string> Sheet::formula_file_a1(std::int32_t row, std::int32_t col) const {
  auto f = formula(row, col);
  if (!f) return std::nullopt;
  std::string_view home;
  for (const Table& t : tables)
    if (t.ref.contains(row, col)) home = t.display_name;
  return formula::to_file_a1(*f, {row, col}, workbook_->sheet_names(), home);
}

std::optional<std::string> Sheet::formula_r1c1(std::int32_t row, std::int32_t col) const {
  auto f = formula(row, col);
  if (!f) return std::nullopt;
  return formula::to_r1c1(*f, workbook_->sheet_names());
}

std::string Sheet::displayed_text(std::int32_t row, std::int32_t col) const {
  return format_value(value(row, col), style(row, col).number_format, workbook_->date1904);
}

void Sheet::for_each_entry(const Rect& r,
                           const std::function<void(std::int32_t, const CellEntry&)>& visit) const {
  for_each_stored(*impl_, r, visit);
}

std::vector<Value> Sheet::values(const Rect& r) const {
  check_rect(r);
  if (r.size() > 50'000'000) throw Error("区域太大，无法一次读取");
  std::vector<Value> out(static_cast<std::size_t>(r.size()));
  for_each_stored(*impl_, r, [&](std::int32_t row, const CellEntry& e) {
    out[static_cast<std::size_t>(row - r.top) * r.cols() + (e.col() - r.left)] =
        e.kind == CellKind::Formula ? app().formula_value(*this, row, e.col())
                                    : impl_->plain_value(e);
  });
  return out;
}

std::vector<std::optional<double>> Sheet::numbers(const Rect& r) const {
  check_rect(r);
  if (r.size() > 50'000'000) throw Error("区域太大，无法一次读取");
  std::vector<std::optional<double>> out(static_cast<std::size_t>(r.size()));
  for_each_stored(*impl_, r, [&](std::int32_t row, const CellEntry& e) {
    std::optional<double>& n =
        out[static_cast<std::size_t>(row - r.top) * r.cols() + (e.col() - r.left)];
    if (e.kind == CellKind::Number) {
      n = e.data.number;
    } else if (e.kind == CellKind::Formula) {
      const Value v = app().formula_value(*this, row, e.col());
      if (v.is_number()) n = v.number();
    }
  });
  return out;
}

void Sheet::set_values(const Rect& r, const std::vector<Value>& vals) {
  check_rect(r);
  if (static_cast<std::int64_t>(vals.size()) != r.size()) {
    throw Error("写入的数值个数与区域大小不一致");
  }
  require_writable(r);
  const auto width = static_cast<std::size_t>(r.cols());
  std::size_t i = 0;
  for (std::int32_t row = r.top; row <= r.bottom; ++row) {
    // An empty row (slips write their heading rows one at a time) grows once and takes
    // its cells in column order, with nothing to look up.
    if (static_cast<std::size_t>(row) <= impl_->rows.size() &&
        impl_->rows[static_cast<std::size_t>(row - 1)].cells.empty()) {
      auto& cells = impl_->rows[static_cast<std::size_t>(row - 1)].cells;
      for (std::int32_t col = r.left; col <= r.right; ++col, ++i) {
        if (vals[i].is_empty()) continue;
        if (cells.empty()) cells.reserve(width);
        CellEntry e;
        e.col0 = static_cast<std::uint16_t>(col - 1);
        e.style = default_style_at(row, col);
        impl_->set_plain(cells.emplace_back(e), vals[i]);
      }
      continue;
    }
    for (std::int32_t col = r.left; col <= r.right; ++col, ++i) {
      const Value& v = vals[i];
      CellEntry* e = impl_->find(row, col);
      if (v.is_empty() && !e) continue;
      if (!e) e = &impl_->get_or_create(row, col, default_style_at(row, col));
      impl_->set_plain(*e, v);
    }
  }
  changed();
}

void Sheet::for_each_cell(const std::function<void(std::int32_t row, std::int32_t col)>& visit,
                          const std::optional<Rect>& within) const {
  std::int32_t top = within ? within->top : 1;
  std::int32_t bottom = std::min<std::int32_t>(within ? within->bottom : kMaxRows,
                                               static_cast<std::int32_t>(impl_->rows.size()));
  for (std::int32_t row = top; row <= bottom; ++row) {
    const auto& cells = impl_->rows[row - 1].cells;
    auto it = cells.begin();
    if (within) {
      it = std::lower_bound(cells.begin(), cells.end(), within->left - 1,
                            [](const CellEntry& e, int c0) { return e.col0 < c0; });
    }
    for (; it != cells.end(); ++it) {
      std::int32_t col = it->col();
      if (within && col > within->right) break;
      visit(row, col);
    }
  }
}

void Sheet::for_each_text(const std::function<void(std::int32_t row, std::int32_t col,
                                                   const std::string& text)>& visit) const {
  for (std::size_t r = 0; r < impl_->rows.size(); ++r)
    for (const CellEntry& e : impl_->rows[r].cells)
      if (e.kind == CellKind::Text)
        visit(static_cast<std::int32_t>(r + 1), e.col(), text_of(e.data.id));
}

StyleId Sheet::style_id(std::int32_t row, std::int32_t col) const {
  const CellEntry* e = impl_->find(row, col);
  return e ? e->style : default_style_at(row, col);
}

void Sheet::set_style_id(std::int32_t row, std::int32_t col, StyleId id) {
  check_cell(row, col);
  CellEntry* e = impl_->find(row, col);
  if (!e) {
    if (id == default_style_at(row, col)) return;
    e = &impl_->get_or_create(row, col, id);
  }
  e->style = id;
}

Rect Sheet::used_range() const {
  std::int32_t top = 0, bottom = 0, left = kMaxCols + 1, right = 0;
  auto holds = [](const CellEntry& e) { return e.kind != CellKind::StyleOnly; };
  for (std::size_t r = 0; r < impl_->rows.size(); ++r) {
    // A row's cells are in column order: its first and last holding cells bound it.
    const auto& cells = impl_->rows[r].cells;
    auto first = std::find_if(cells.begin(), cells.end(), holds);
    if (first == cells.end()) continue;
    auto last = std::find_if(cells.rbegin(), cells.rend(), holds);
    auto row = static_cast<std::int32_t>(r + 1);
    if (!top) top = row;
    bottom = row;
    left = std::min(left, first->col());
    right = std::max(right, last->col());
  }
  for (const auto& [pos, c] : comments_) {
    if (!top || pos.first < top) top = pos.first;
    bottom = std::max(bottom, pos.first);
    left = std::min(left, pos.second);
    right = std::max(right, pos.second);
  }
  if (!top) return Rect::cell(1, 1);
  return {top, left, bottom, right};
}

bool Sheet::is_blank() const {
  for (const Row& row : impl_->rows)
    for (const CellEntry& e : row.cells)
      if (e.kind != CellKind::StyleOnly) return false;
  return comments_.empty();
}

// --- protection ------------------------------------------------------------------------

std::uint16_t legacy_password_hash(const std::string& password) {
  if (password.empty()) return 0;
  std::uint16_t hash = 0;
  for (auto it = password.rbegin(); it != password.rend(); ++it) {
    hash = static_cast<std::uint16_t>(((hash >> 14) & 0x01) | ((hash << 1) & 0x7fff));
    hash ^= static_cast<unsigned char>(*it);
  }
  hash = static_cast<std::uint16_t>(((hash >> 14) & 0x01) | ((hash << 1) & 0x7fff));
  hash ^= static_cast<std::uint16_t>(password.size());
  hash ^= 0xCE4B;
  return hash;
}

void Sheet::protect(const std::string& password, bool drawing_objects, bool contents) {
  protection_.on = true;
  protection_.password_hash = legacy_password_hash(password);
  protection_.drawing_objects = drawing_objects;
  protection_.contents = contents;
}

void Sheet::unprotect(const std::string& password) {
  if (!protection_.on) return;
  if (protection_.password_hash != legacy_password_hash(password)) {
    throw Error(
        "您所提供的密码不正确。请确认 CAPS LOCK 键是否处于关闭状态，并确认使用了正确的大小写。");
  }
  protection_.on = false;
}

}  // namespace engine
