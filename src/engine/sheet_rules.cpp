// Data validation and conditional formats of a sheet: kept on their ranges through
// structural edits, with their formulas (kept as text) re-anchored like cells'.
#include <algorithm>

#include "engine/application.hpp"
#include "engine/edit_map.hpp"
#include "engine/sheet.hpp"
#include "engine/workbook.hpp"

namespace engine {

using formula::Edit;

namespace {

bool is_insert(const Edit& e) {
  return e.kind == Edit::Kind::InsertRows || e.kind == Edit::Kind::InsertCols;
}

}  // namespace

// A rule's range under the edit, as merged areas move; nullopt when deleted.
std::optional<Rect> shift_rect(const Edit& e, Rect m) {
  if (e.kind == Edit::Kind::DeleteSheet) return m;
  bool rows = is_row_edit(e);
  std::int32_t across_lo = rows ? m.left : m.top, across_hi = rows ? m.right : m.bottom;
  if (across_hi < e.lo || across_lo > e.hi) return m;
  std::int32_t& a = rows ? m.top : m.left;
  std::int32_t& b = rows ? m.bottom : m.right;
  if (is_insert(e)) {
    std::int32_t limit = rows ? kMaxRows : kMaxCols;
    if (a >= e.at) a += e.count;
    if (b >= e.at) b += e.count;
    if (a > limit) return std::nullopt;
    b = std::min(b, limit);
    return m;
  }
  std::int32_t del_last = e.at + e.count - 1;
  auto squeeze = [&](std::int32_t x, bool upper) {
    if (x < e.at) return x;
    if (x > del_last) return x - e.count;
    return upper ? e.at - 1 : e.at;
  };
  a = squeeze(a, false);
  b = squeeze(b, true);
  if (b < a) return std::nullopt;
  return m;
}

namespace {

// Where the cell that the edit put at `pos` was before it.
CellPos unmap(const Edit& e, CellPos pos) {
  bool rows = is_row_edit(e);
  std::int32_t along = rows ? pos.row : pos.col;
  std::int32_t across = rows ? pos.col : pos.row;
  if (across < e.lo || across > e.hi) return pos;
  if (is_insert(e)) {
    if (along >= e.at + e.count) along -= e.count;
  } else if (along >= e.at) {
    along += e.count;
  }
  return rows ? CellPos{along, pos.col} : CellPos{pos.row, along};
}

// The ranges after the edit, and the anchor of their formulas (top-left of the first
// range) before and after. When the old anchor goes, the formulas are those of the
// cell that becomes the new anchor, where it was before.
bool shift_ranges(const Edit& e, bool own_sheet, std::vector<Rect>& ranges, CellPos& old_anchor,
                  CellPos& source, CellPos& new_anchor) {
  if (ranges.empty()) return false;
  old_anchor = {ranges.front().top, ranges.front().left};
  if (own_sheet) {
    std::vector<Rect> kept;
    for (const Rect& r : ranges)
      if (auto n = shift_rect(e, r)) kept.push_back(*n);
    ranges.swap(kept);
  }
  if (ranges.empty()) return false;
  new_anchor = {ranges.front().top, ranges.front().left};
  source = old_anchor;
  if (own_sheet && e.kind != Edit::Kind::DeleteSheet && !map_position(e, old_anchor))
    source = unmap(e, new_anchor);
  return true;
}

// Relative references are offsets, so the formula read at the old anchor is the
// formula of `source` too.
std::string adjust_text(const Workbook& wb, SheetId sheet, const std::string& text,
                        CellPos old_anchor, CellPos source, CellPos new_anchor, const Edit& e) {
  if (text.empty()) return text;
  try {
    auto names = wb.sheet_names();
    auto f = formula::parse_a1("=" + text, old_anchor, names);
    auto g = formula::adjust(*f, sheet, source, new_anchor, e);
    if (!g && old_anchor.row == new_anchor.row && old_anchor.col == new_anchor.col) return text;
    return formula::to_a1(g ? *g : *f, new_anchor, names).substr(1);
  } catch (const Error&) {
    return text;  // text the engine cannot read stays as the file had it
  }
}

// r without the cells of cut, as up to four rectangles.
void subtract(const Rect& r, const Rect& cut, std::vector<Rect>& out) {
  if (!r.intersects(cut)) {
    out.push_back(r);
    return;
  }
  if (r.top < cut.top) out.push_back({r.top, r.left, cut.top - 1, r.right});
  if (r.bottom > cut.bottom) out.push_back({cut.bottom + 1, r.left, r.bottom, r.right});
  std::int32_t top = std::max(r.top, cut.top), bottom = std::min(r.bottom, cut.bottom);
  if (r.left < cut.left) out.push_back({top, r.left, bottom, cut.left - 1});
  if (r.right > cut.right) out.push_back({top, cut.right + 1, bottom, r.right});
}

std::string fold_ascii(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// Whether formula text can name the sheet `folded_name` (case folded): the name, or
// its quoted form with doubled apostrophes, appears in it.
bool may_name(const std::string& text, const std::string& folded_name,
              const std::string& folded_quoted) {
  if (text.empty()) return false;
  std::string t = fold_ascii(text);
  return t.find(folded_name) != std::string::npos || t.find(folded_quoted) != std::string::npos;
}

}  // namespace

DataValidation list_validation(std::vector<Rect> ranges, const std::vector<std::string>& choices) {
  std::string joined;
  for (const std::string& c : choices) {
    if (c.find(',') != std::string::npos)
      throw Error("下拉列表的选项“" + c + "”含有逗号，不能作为选项");
    if (!joined.empty()) joined += ',';
    joined += c;
  }
  if (choices.empty()) throw Error("下拉列表至少要有一个选项");
  // The limit counts characters (code points) of the joined list.
  std::size_t chars = 0;
  for (unsigned char ch : joined) chars += (ch & 0xC0) != 0x80;
  if (chars > 255) throw Error("下拉列表的选项合计超过 255 个字符");
  DataValidation v;
  v.ranges = std::move(ranges);
  v.kind = ValidationKind::List;
  std::string quoted = "\"";
  for (char ch : joined) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  v.formula1 = quoted + "\"";
  return v;
}

std::optional<std::vector<std::string>> list_choices(const DataValidation& v) {
  const std::string& f = v.formula1;
  if (v.kind != ValidationKind::List || f.size() < 2 || f.front() != '"' || f.back() != '"')
    return std::nullopt;
  std::vector<std::string> out(1);
  for (std::size_t i = 1; i + 1 < f.size(); ++i) {
    if (f[i] == '"' && f[i + 1] == '"') ++i;  // a doubled quote is one
    if (f[i] == ',') {
      out.emplace_back();
    } else {
      out.back() += f[i];
    }
  }
  return out;
}

const DataValidation* Sheet::validation_at(std::int32_t row, std::int32_t col) const {
  for (const DataValidation& v : validations)
    for (const Rect& r : v.ranges)
      if (r.contains(row, col)) return &v;
  return nullptr;
}

void Sheet::add_validation(DataValidation v) {
  require_unprotected();
  for (const Rect& r : v.ranges) check_rect(r);
  for (DataValidation& old : validations) {
    for (const Rect& cut : v.ranges) {
      std::vector<Rect> rest;
      for (const Rect& r : old.ranges) subtract(r, cut, rest);
      old.ranges.swap(rest);
    }
  }
  std::erase_if(validations, [](const DataValidation& d) { return d.ranges.empty(); });
  validations.push_back(std::move(v));
  changed();
}

bool Sheet::rules_follow(SheetId edited_id) const {
  if (!has_rules()) return false;
  // Another sheet's rules keep their ranges; only formulas naming the edited sheet can
  // change, so rules that cannot name it are passed by without parsing them.
  const Sheet* edited = edited_id == id_ ? nullptr : app().sheet_by_id(edited_id);
  if (!edited) return true;
  const std::string name = fold_ascii(edited->name());
  std::string quoted;
  for (char ch : name) quoted += ch == '\'' ? std::string(2, ch) : std::string(1, ch);
  bool any = false;
  for (const DataValidation& v : validations)
    any = any || may_name(v.formula1, name, quoted) || may_name(v.formula2, name, quoted);
  for (const ConditionalFormat& c : conditional_formats)
    for (const ConditionalRule& rule : c.rules)
      for (const std::string& f : rule.formulas) any = any || may_name(f, name, quoted);
  for (const ExtConditionalFormat& c : ext_conditional_formats)
    for (const std::string& f : c.formulas) any = any || may_name(f, name, quoted);
  for (const SparklineGroup& g : sparkline_groups) {
    any = any || may_name(g.date_range, name, quoted);
    for (const Sparkline& l : g.sparklines) any = any || may_name(l.source, name, quoted);
  }
  return any;
}

void Sheet::shift_rules(const Edit& e) {
  if (!rules_follow(e.sheet)) return;
  bool own = e.sheet == id_;
  CellPos from, source, to;
  for (auto it = validations.begin(); it != validations.end();) {
    if (!shift_ranges(e, own, it->ranges, from, source, to)) {
      it = validations.erase(it);
      continue;
    }
    it->formula1 = adjust_text(*workbook_, id_, it->formula1, from, source, to, e);
    it->formula2 = adjust_text(*workbook_, id_, it->formula2, from, source, to, e);
    ++it;
  }
  for (auto it = conditional_formats.begin(); it != conditional_formats.end();) {
    if (!shift_ranges(e, own, it->ranges, from, source, to)) {
      it = conditional_formats.erase(it);
      continue;
    }
    for (ConditionalRule& rule : it->rules)
      for (std::string& f : rule.formulas) f = adjust_text(*workbook_, id_, f, from, source, to, e);
    ++it;
  }
  for (auto it = ext_conditional_formats.begin(); it != ext_conditional_formats.end();) {
    if (!shift_ranges(e, own, it->ranges, from, source, to)) {
      it = ext_conditional_formats.erase(it);
      continue;
    }
    for (std::string& f : it->formulas) f = adjust_text(*workbook_, id_, f, from, source, to, e);
    ++it;
  }
  shift_sparklines(e);
}

void Sheet::shift_sparklines(const Edit& e) {
  // A sparkline goes with its cell; its ranges move like references.
  const CellPos a1{1, 1};
  for (SparklineGroup& g : sparkline_groups) {
    g.date_range = adjust_text(*workbook_, id_, g.date_range, a1, a1, a1, e);
    std::erase_if(g.sparklines, [&](Sparkline& l) {
      if (e.sheet == id_ && e.kind != Edit::Kind::DeleteSheet) {
        auto moved = map_position(e, l.place);
        if (!moved) return true;
        l.place = *moved;
      }
      l.source = adjust_text(*workbook_, id_, l.source, a1, a1, a1, e);
      return false;
    });
  }
  std::erase_if(sparkline_groups, [](const SparklineGroup& g) { return g.sparklines.empty(); });
}

void Sheet::shift_links_and_filter(const Edit& e) {
  if (e.sheet != id_) return;
  if (autofilter) {
    const Rect before = *autofilter;
    autofilter = shift_rect(e, before);
    // A criterion follows its column; one whose column goes, goes.
    const bool moves = !is_row_edit(e) && before.bottom >= e.lo && before.top <= e.hi;
    std::erase_if(filter_criteria, [&](auto& c) {
      if (!autofilter) return true;
      if (!moves) return false;
      auto col = map_position(e, {before.top, before.left + c.first});
      if (!col || !autofilter->contains(autofilter->top, col->col)) return true;
      c.first = col->col - autofilter->left;
      return false;
    });
  }
  std::erase_if(hyperlinks, [&](Hyperlink& link) {
    auto moved = shift_rect(e, link.ref);
    if (moved) link.ref = *moved;
    return !moved;
  });
  shift_sheet_tables(*this, e);
  shift_selection(e);
  shift_scenarios(e);
}

void Sheet::shift_scenarios(const Edit& e) {
  // Input cells move with their cells; a scenario left with none goes.
  for (Scenario& sc : scenarios.list) {
    std::erase_if(sc.cells, [&](ScenarioCell& c) {
      auto moved = map_position(e, c.cell);
      if (moved) c.cell = *moved;
      return !moved;
    });
  }
  std::erase_if(scenarios.list, [](const Scenario& sc) { return sc.cells.empty(); });
  std::vector<Rect> kept;
  for (const Rect& r : scenarios.result_cells)
    if (auto moved = shift_rect(e, r)) kept.push_back(*moved);
  scenarios.result_cells.swap(kept);
}

void Sheet::shift_selection(const Edit& e) {
  // A selection whose cells all go becomes the cell that takes their place.
  const bool rows = is_row_edit(e);
  const auto shifted = shift_rect(e, selection);
  Rect moved = shifted.value_or(selection);
  if (!shifted) {
    std::int32_t& line = rows ? moved.top : moved.left;
    line = std::min(e.at, rows ? kMaxRows : kMaxCols);
    (rows ? moved.bottom : moved.right) = line;
  }
  auto active = map_position(e, active_cell);
  selection = moved;
  active_cell =
      active && moved.contains(active->row, active->col) ? *active : CellPos{moved.top, moved.left};
}

void Sheet::rewrite_rule_formulas(
    const std::function<std::string(const std::string&, CellPos)>& fn) {
  auto one = [&](std::string& text, const std::vector<Rect>& ranges) {
    if (text.empty() || ranges.empty()) return;
    text = fn("=" + text, {ranges.front().top, ranges.front().left});
    if (!text.empty() && text.front() == '=') text.erase(0, 1);
  };
  for (DataValidation& v : validations) {
    one(v.formula1, v.ranges);
    one(v.formula2, v.ranges);
  }
  for (ConditionalFormat& c : conditional_formats)
    for (ConditionalRule& rule : c.rules)
      for (std::string& f : rule.formulas) one(f, c.ranges);
  for (ExtConditionalFormat& c : ext_conditional_formats)
    for (std::string& f : c.formulas) one(f, c.ranges);
  const std::vector<Rect> a1{Rect::cell(1, 1)};
  for (SparklineGroup& g : sparkline_groups) {
    one(g.date_range, a1);
    for (Sparkline& l : g.sparklines) one(l.source, a1);
  }
}

}  // namespace engine
