#include "engine/workbook.hpp"

#include <algorithm>
#include <set>

#include "engine/application.hpp"
#include "engine/edit_map.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/text_width.hpp"
#include "engine/verbatim_edits.hpp"

namespace engine {

namespace {

char lower_ascii(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

}  // namespace

// Compared in place: formulas look sheets up by name for every reference they parse.
bool same_sheet_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

std::string sheet_name_problem(std::string_view name) {
  std::int32_t n = code_points(name);
  if (n < 1) return "工作表名称不能为空";
  if (n > 31) return "工作表名称不能超过 31 个字符";
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) {
    return "工作表名称不能包含下列字符：: \\ / ? * [ ]";
  }
  if (name.front() == '\'' || name.back() == '\'') return "工作表名称不能以单引号开头或结尾";
  for (unsigned char ch : name)
    if (ch < 0x20) return "工作表名称不能包含控制字符";
  // U+FFFE and U+FFFF are no characters at all; a file cannot hold them as they stand.
  if (name.find("\xEF\xBF\xBE") != std::string_view::npos ||
      name.find("\xEF\xBF\xBF") != std::string_view::npos)
    return "工作表名称不能包含控制字符";
  return "";
}

Workbook::Workbook(Application& app, std::string name) : app_(&app), name_(std::move(name)) {}

Workbook::~Workbook() {
  if (app_)
    for (auto& s : sheets_) app_->unregister_sheet(s->id());
}

void Workbook::detach(std::unordered_map<SheetId, std::string> sheet_names) {
  for (auto& s : sheets_) app_->unregister_sheet(s->id());
  detached_names_ = std::move(sheet_names);
  app_ = nullptr;
}

std::string Workbook::full_name() const {
  if (path_.empty()) return name_;
  return path_ + "/" + name_;
}

void Workbook::set_file(const std::string& full_path) {
  auto slash = full_path.find_last_of('/');
  if (slash == std::string::npos) {
    path_.clear();
    name_ = full_path;
  } else {
    path_ = full_path.substr(0, slash);
    name_ = full_path.substr(slash + 1);
  }
}

Sheet* Workbook::find_sheet(std::string_view name) const {
  for (const auto& s : sheets_)
    if (same_sheet_name(s->name(), name)) return s.get();
  return nullptr;
}

Sheet& Workbook::sheet_named(std::string_view name) const {
  if (Sheet* s = find_sheet(name)) return *s;
  throw Error("下标越界：工作簿中没有名为“" + quote_input(name) + "”的工作表");
}

Sheet* Workbook::find_sheet_id(SheetId id) const {
  for (const auto& s : sheets_)
    if (s->id() == id) return s.get();
  return nullptr;
}

std::size_t Workbook::index_of(const Sheet& s) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == &s) return i;
  throw Error("工作表不属于此工作簿");
}

std::vector<Sheet*> Workbook::sheets() const {
  std::vector<Sheet*> out;
  for (const auto& s : sheets_) out.push_back(s.get());
  return out;
}

Sheet& Workbook::active_sheet() const {
  if (!active_) throw Error("工作簿中没有活动工作表");
  return *active_;
}

void Workbook::activate(Sheet& s) {
  active_ = &s;
  selected_ = {&s};
}

std::vector<Sheet*> Workbook::selected_sheets() const {
  return selected_;
}

void Workbook::select_sheets(const std::vector<Sheet*>& sheets) {
  if (sheets.empty()) return;
  selected_ = sheets;
  active_ = sheets.front();
}

Sheet& Workbook::add_sheet(Sheet* before, std::string name) {
  if (name.empty()) {
    for (int n = 1;; ++n) {
      name = "Sheet" + std::to_string(n);
      if (!find_sheet(name)) break;
    }
  } else {
    if (auto problem = sheet_name_problem(name); !problem.empty()) throw Error(problem);
    if (find_sheet(name)) throw Error("工作表名称“" + name + "”已被占用，请换一个名称");
  }
  auto sheet = std::make_unique<Sheet>(*this, 0, name);
  Sheet& ref = *sheet;
  ref.id_ = app_->register_sheet(ref);
  auto pos =
      before ? sheets_.begin() + static_cast<std::ptrdiff_t>(index_of(*before)) : sheets_.end();
  sheets_.insert(pos, std::move(sheet));
  activate(ref);
  saved = false;
  return ref;
}

Sheet& Workbook::add_sheet_after(Sheet& after, std::string name) {
  std::size_t i = index_of(after);
  Sheet* before = i + 1 < sheets_.size() ? sheets_[i + 1].get() : nullptr;
  return add_sheet(before, std::move(name));
}

std::string Workbook::unique_copy_name(const std::string& base) const {
  for (int n = 2;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    std::string stem = base;
    // Keep the copy's name within 31 characters by shortening the stem, never
    // cutting a character in half.
    while (!stem.empty() && code_points(stem) + code_points(suffix) > 31) {
      std::size_t cut = stem.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
      stem.resize(cut);
    }
    std::string name = stem + suffix;
    if (!find_sheet(name)) return name;
  }
}

namespace {

// A sheet copied into another workbook keeps the slicers whose pivot tables or table
// came along, with their caches pointed at the copy (and the names that hold the
// caches); a copy beside its source has none: their caches filter the source's.
void copy_slicers(Workbook& to, const Sheet& source, Sheet& copy) {
  copy.slicers.clear();
  copy.slicer_lists.clear();
  const Workbook& from = source.workbook();
  if (&from == &to) return;
  std::set<std::string> there;  // the caches the workbook had before this copy
  for (const SlicerCache& c : to.slicer_caches) there.insert(c.name);
  auto in_copy = [&](const std::string& name) {
    return std::any_of(to.slicer_caches.begin(), to.slicer_caches.end(),
                       [&](const SlicerCache& c) { return c.name == name; });
  };
  for (const CarriedSlicers& part : source.slicers) {
    // A second copy of the sheet would repeat the names of the first one's slicers.
    if (std::any_of(part.caches.begin(), part.caches.end(),
                    [&](const std::string& name) { return there.count(name) > 0; }))
      continue;
    for (const SlicerCache& theirs : from.slicer_caches) {
      if (std::find(part.caches.begin(), part.caches.end(), theirs.name) == part.caches.end() ||
          in_copy(theirs.name))
        continue;
      SlicerCache c = theirs;
      std::erase_if(c.pivot_tables, [&](const auto& t) { return t.first != source.id(); });
      for (auto& t : c.pivot_tables) t.first = copy.id();
      if (c.table_sheet == source.id()) {
        for (std::size_t k = 0; k < source.tables.size() && k < copy.tables.size(); ++k)
          if (source.tables[k].name == c.table_name) c.table_name = copy.tables[k].name;
        c.table_sheet = copy.id();
      } else {
        c.table_sheet = kNoSheet;
      }
      if (c.pivot_tables.empty() && c.table_sheet == kNoSheet) continue;
      for (const DefinedName& d : from.defined_names)
        if (d.sheet == kNoSheet && d.name == c.name) to.defined_names.push_back(d);
      to.slicer_caches.push_back(std::move(c));
    }
    copy.slicers.push_back(part);
  }
  copy.slicer_lists = source.slicer_lists;
}

}  // namespace

Sheet& Workbook::copy_sheet(const Sheet& source, Sheet* before) {
  // A copy made from the sheet's own name in this workbook: "<name> (2)".
  std::string base = source.name();
  auto paren = base.rfind(" (");
  if (paren != std::string::npos && base.back() == ')') {
    bool digits = paren + 2 < base.size() - 1;
    for (std::size_t i = paren + 2; i + 1 < base.size(); ++i)
      digits = digits && base[i] >= '0' && base[i] <= '9';
    if (digits) base = base.substr(0, paren);
  }
  Sheet& copy = add_sheet(before, unique_copy_name(base));
  const Sheet::Impl& from = source.impl();
  Sheet::Impl& to = copy.impl();
  to.rows = from.rows;
  to.slots.clear();
  to.free_slots.clear();
  to.formula_count = 0;
  for (Row& row : to.rows) {
    for (CellEntry& e : row.cells) {
      if (e.kind != CellKind::Formula) continue;
      const FormulaSlot& original = from.slots[e.data.id];
      formula::FormulaPtr f = original.formula;
      if (auto moved = formula::retarget_sheet(*f, source.id(), copy.id())) f = moved;
      e.data.id = to.new_slot(std::move(f));
      if (formula::is_uncomputed(*original.formula) || formula::uses_names(*original.formula))
        to.slots[e.data.id].result = original.result;
    }
  }
  copy.visibility =
      source.visibility == Visibility::VeryHidden ? Visibility::Visible : source.visibility;
  copy.page_setup = source.page_setup;
  copy.tab_color = source.tab_color;
  copy.properties = source.properties;
  copy.properties.code_name.clear();  // a code name is one sheet's; the copy gets none
  copy.view = source.view;
  copy.buttons = source.buttons;
  copy.validations = source.validations;
  copy.conditional_formats = source.conditional_formats;
  copy.ext_conditional_formats = source.ext_conditional_formats;
  copy.sparkline_groups = source.sparkline_groups;
  // Rule, extension rule and sparkline formulas naming the source name the copy, as
  // the cells' formulas do.
  if (copy.has_rules()) {
    const auto read = source.workbook().sheet_names(), print = sheet_names();
    copy.rewrite_rule_formulas([&](const std::string& text, CellPos at) {
      try {
        auto f =
            formula::retarget_sheet(*formula::parse_a1(text, at, read), source.id(), copy.id());
        return f ? formula::to_a1(*f, at, print) : text;
      } catch (const Error&) {
        return text;  // text the engine cannot read stays as written
      }
    });
  }
  copy.carried_extensions = source.carried_extensions;
  copy.carried_elements = source.carried_elements;
  copy.scenarios = source.scenarios;
  copy.hyperlinks = source.hyperlinks;
  copy.autofilter = source.autofilter;
  copy.filter_criteria = source.filter_criteria;
  copy.background_image = source.background_image;
  copy.background_image_type = source.background_image_type;
  copy.charts = source.charts;
  copy.drawing = source.drawing;
  copy.legacy_objects = source.legacy_objects;
  copy.pivot_tables = source.pivot_tables;
  // A copy into another workbook brings the caches its pivot tables draw on.
  for (const CarriedPivotTable& t : copy.pivot_tables) {
    auto has = [&](const PivotCache& c) { return c.part == t.cache_part; };
    const auto& theirs = source.workbook().pivot_caches;
    auto cache = std::find_if(theirs.begin(), theirs.end(), has);
    if (cache != theirs.end() && std::none_of(pivot_caches.begin(), pivot_caches.end(), has))
      pivot_caches.push_back(*cache);
  }
  retarget_chart_refs(copy.drawing.charts, source.id(), copy.id());
  retarget_chart_refs(copy.legacy_objects.cell_links, source.id(), copy.id());
  copy.tables = copied_tables(source, copy);
  for (std::size_t k = 0; k < copy.tables.size(); ++k)
    rename_table_references(*this, &copy, copy.id(), copy.tables[k].ref,
                            source.tables[k].display_name, copy.tables[k].display_name, {});
  copy_slicers(*this, source, copy);
  copy.default_column_width = source.default_column_width;
  copy.default_row_height = source.default_row_height;
  copy.protection_ = source.protection_;
  copy.col_widths_ = source.col_widths_;
  copy.row_heights_ = source.row_heights_;
  copy.col_styles_ = source.col_styles_;
  copy.row_styles_ = source.row_styles_;
  copy.sheet_style_ = source.sheet_style_;
  copy.merges_ = source.merges_;
  copy.comments_ = source.comments_;
  copy.selection = source.selection;
  copy.active_cell = source.active_cell;
  copy_local_names(source, copy);
  activate(copy);
  app_->touch();
  return copy;
}

void Workbook::delete_sheet(Sheet& s) {
  std::size_t index = index_of(s);
  std::size_t visible = 0;
  for (const auto& other : sheets_)
    if (other->visibility == Visibility::Visible && other.get() != &s) ++visible;
  if (visible == 0) throw Error("工作簿中至少应含有一张可视工作表");
  formula::Edit e;
  e.kind = formula::Edit::Kind::DeleteSheet;
  e.sheet = s.id();
  adjust_all(e);
  for (auto& other : sheets_)
    if (other.get() != &s) other->shift_rules(e);
  shift_drawings(e);
  // A chart sheet that followed the sheet keeps its place.
  for (ChartSheet& c : chart_sheets)
    if (c.after == s.id()) c.after = index == 0 ? kNoSheet : sheets_[index - 1]->id();
  if (app_->clipboard && app_->clipboard->sheet == s.id()) app_->clipboard.reset();
  app_->unregister_sheet(s.id());
  std::erase(selected_, &s);
  bool was_active = active_ == &s;
  sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(index));
  if (was_active || !active_) {
    active_ = nullptr;
    for (std::size_t i = std::min(index, sheets_.size() - 1);; --i) {
      if (sheets_[i]->visibility == Visibility::Visible) {
        active_ = sheets_[i].get();
        break;
      }
      if (i == 0) break;
    }
    if (!active_) {
      for (auto& other : sheets_)
        if (other->visibility == Visibility::Visible) {
          active_ = other.get();
          break;
        }
    }
  }
  if (selected_.empty() && active_) selected_ = {active_};
  saved = false;
  app_->touch();
}

void Workbook::rename_sheet(Sheet& s, std::string_view new_name) {
  if (auto problem = sheet_name_problem(new_name); !problem.empty()) throw Error(problem);
  Sheet* other = find_sheet(new_name);
  if (other && other != &s) {
    throw Error("工作表名称“" + quote_input(new_name) + "”已被占用，请换一个名称");
  }
  // Rule formulas are kept as text: read them under the old name, print under the new.
  std::vector<formula::FormulaPtr> parsed;
  if (has_rules()) {
    auto names = sheet_names();
    for (auto& sheet : sheets_) {
      sheet->rewrite_rule_formulas([&](const std::string& text, CellPos at) {
        try {
          parsed.push_back(formula::parse_a1(text, at, names));
        } catch (const Error&) {
          parsed.push_back(nullptr);
        }
        return text;
      });
    }
  }
  rename_in_names(s, [&] { s.set_name_unchecked(std::string(new_name)); });
  if (!parsed.empty()) {
    auto names = sheet_names();
    std::size_t i = 0;
    for (auto& sheet : sheets_) {
      sheet->rewrite_rule_formulas([&](const std::string& text, CellPos at) {
        const formula::FormulaPtr& f = parsed[i++];
        return f ? formula::to_a1(*f, at, names) : text;
      });
    }
  }
  saved = false;
}

void Workbook::move_sheet(Sheet& s, std::size_t new_index) {
  std::size_t i = index_of(s);
  if (new_index >= sheets_.size()) throw Error("工作表位置超出范围");
  auto owned = std::move(sheets_[i]);
  sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(i));
  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(new_index), std::move(owned));
  saved = false;
}

formula::SheetNames Workbook::sheet_names() const {
  formula::SheetNames names;
  names.find = [this](std::string_view name) -> std::optional<SheetId> {
    if (Sheet* s = find_sheet(name)) return s->id();
    return std::nullopt;
  };
  names.name_of = [this](SheetId id) -> std::string {
    if (!app_) {
      auto it = detached_names_.find(id);
      return it != detached_names_.end() ? it->second : "#REF!";
    }
    if (Sheet* s = app_->sheet_by_id(id)) return s->name();
    return "#REF!";
  };
  return names;
}

bool Workbook::has_rules() const {
  for (const auto& s : sheets_)
    if (s->has_rules()) return true;
  return false;
}

std::size_t Workbook::formula_cells() const {
  std::size_t n = 0;
  for (const auto& s : sheets_) n += s->impl().formula_count;
  return n;
}

std::vector<std::string> Workbook::uncomputed_functions() const {
  std::set<std::string> names;
  for (const auto& s : sheets_) {
    const Sheet::Impl& im = s->impl();
    if (im.formula_count == 0) continue;
    const formula::Formula* last = nullptr;  // cells filled down share one formula
    for (const FormulaSlot& slot : im.slots) {
      if (!slot.formula || slot.formula.get() == last) continue;
      last = slot.formula.get();
      formula::for_each_unknown_function(*slot.formula,
                                         [&](const std::string& n) { names.insert(n); });
    }
  }
  return {names.begin(), names.end()};
}

namespace {

// Adjusts the formulas an edit of sheet `edited` can change: every formula of that
// sheet (its cells move, `new_pos` says where), and elsewhere only the formulas that
// name it, whose cells stay put. `adjust` returns the new formula or nullptr.
template <class NewPos, class Adjust>
void adjust_formulas(const std::vector<std::unique_ptr<Sheet>>& sheets, SheetId edited,
                     NewPos new_pos, Adjust adjust) {
  for (const auto& s : sheets) {
    Sheet::Impl& im = s->impl();
    if (im.formula_count == 0) continue;
    const bool here = s->id() == edited;
    if (!here && !im.may_name(edited)) continue;
    std::size_t left = im.formula_count;
    for (std::size_t r = 0; r < im.rows.size() && left > 0; ++r) {
      for (CellEntry& e : im.rows[r].cells) {
        if (e.kind != CellKind::Formula) continue;
        --left;
        FormulaSlot& slot = im.slots[e.data.id];
        if (!here && !formula::names_sheet(*slot.formula, edited)) continue;
        CellPos old_pos{static_cast<std::int32_t>(r + 1), e.col()};
        std::optional<CellPos> to = here ? new_pos(old_pos) : old_pos;
        if (!to) continue;  // the cell itself goes away
        if (auto f = adjust(*slot.formula, s->id(), old_pos, *to)) slot.formula = std::move(f);
      }
    }
  }
}

}  // namespace

void Workbook::adjust_all(const formula::Edit& edit) {
  adjust_names(edit);
  if (edit.kind != formula::Edit::Kind::DeleteSheet) note_edit_past_verbatim(*this, edit.sheet);
  adjust_formulas(
      sheets_, edit.sheet, [&](CellPos p) { return map_position(edit, p); },
      [&](const formula::Formula& f, SheetId sheet, CellPos from, CellPos to) {
        return formula::adjust(f, sheet, from, to, edit);
      });
}

void Workbook::adjust_all(const formula::RowBatch& batch) {
  adjust_names(batch);
  note_edit_past_verbatim(*this, batch.sheet());
  adjust_formulas(
      sheets_, batch.sheet(),
      [&](CellPos p) -> std::optional<CellPos> {
        if (auto row = batch.map_row(p.row)) return CellPos{*row, p.col};
        return std::nullopt;
      },
      [&](const formula::Formula& f, SheetId sheet, CellPos from, CellPos to) {
        return formula::adjust(f, sheet, from, to, batch);
      });
}

void Workbook::shift_drawings(const formula::Edit& edit) {
  shift_drawings(std::span<const formula::Edit>(&edit, 1));
}

void Workbook::shift_drawings(std::span<const formula::Edit> edits) {
  for (auto& s : sheets_) {
    const bool edited = std::any_of(edits.begin(), edits.end(),
                                    [&](const formula::Edit& e) { return e.sheet == s->id(); });
    if (!edited && s->legacy_objects.cell_links.empty() && s->drawing.empty()) continue;
    for (const formula::Edit& edit : edits) {
      if (s->id() == edit.sheet) {
        // A pivot table whose cells all go goes with them.
        std::erase_if(s->pivot_tables, [&](CarriedPivotTable& p) {
          auto moved = shift_rect(edit, p.location);
          if (moved) p.location = *moved;
          return !moved;
        });
      }
      if (s->id() == edit.sheet) shift_anchors(s->legacy_objects.anchors, edit);
      shift_chart_refs(s->legacy_objects.cell_links, s->id(), edit);
      if (s->drawing.empty()) continue;
      if (s->id() == edit.sheet) shift_anchors(s->drawing.anchors, edit);
      shift_chart_refs(s->drawing.charts, s->id(), edit);
    }
  }
  for (const formula::Edit& edit : edits) {
    // A cache's source keeps what is left of it.
    for (PivotCache& c : pivot_caches)
      if (c.source_sheet == edit.sheet)
        if (auto moved = shift_rect(edit, c.source)) c.source = *moved;
    for (ChartSheet& c : chart_sheets) shift_chart_refs(c.drawing.charts, kNoSheet, edit);
  }
}

}  // namespace engine
