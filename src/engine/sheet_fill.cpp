// Clearing, filling, series, auto-fill and replace.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "cell_text/replace_text.hpp"
#include "engine/application.hpp"
#include "engine/number_text.hpp"
#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/verbatim_edits.hpp"
#include "engine/workbook.hpp"

namespace engine {

void Sheet::clear_contents(const Rect& r) {
  check_rect(r);
  require_writable(r);
  Impl& im = *impl_;
  // Entries stay (with their styles), only their content goes.
  for_each_stored(im, r, [&im](std::int32_t, CellEntry& e) {
    if (e.kind != CellKind::StyleOnly) im.release(e);
  });
  changed();
}

void Sheet::clear_formats(const Rect& r) {
  check_rect(r);
  require_unprotected();
  Impl& im = *impl_;
  for_each_stored(im, r, [](std::int32_t, CellEntry& e) { e.style = kDefaultStyle; });
  if (r.left == 1 && r.right == kMaxCols)
    for (auto it = row_styles_.begin(); it != row_styles_.end();)
      it = (it->first >= r.top && it->first <= r.bottom) ? row_styles_.erase(it) : std::next(it);
  if (r.top == 1 && r.bottom == kMaxRows)
    for (auto it = col_styles_.begin(); it != col_styles_.end();)
      it = (it->first >= r.left && it->first <= r.right) ? col_styles_.erase(it) : std::next(it);
  if (r.top == 1 && r.bottom == kMaxRows && r.left == 1 && r.right == kMaxCols)
    sheet_style_ = kDefaultStyle;
  // Entries holding nothing but the default style are dropped.
  for (std::int32_t row = r.top; row <= std::min<std::int32_t>(r.bottom, im.rows.size()); ++row) {
    auto& cells = im.rows[row - 1].cells;
    std::erase_if(cells, [&](const CellEntry& e) {
      return e.kind == CellKind::StyleOnly && e.col() >= r.left && e.col() <= r.right &&
             e.style == default_style_at(row, e.col());
    });
  }
  im.trim();
  changed();
}

void Sheet::clear(const Rect& r) {
  require_unprotected();
  clear_contents(r);
  clear_formats(r);
  clear_comments(r);
}

namespace {

// Copies one cell (content, formula moved, style) within a sheet.
void copy_cell(Sheet::Impl& im, const Sheet& s, CellPos from, CellPos to) {
  const CellEntry* src = im.find(from.row, from.col);
  if (!src) {
    if (CellEntry* e = im.find(to.row, to.col)) {
      im.release(*e);
      e->style = s.default_style_at(to.row, to.col);
    }
    return;
  }
  CellEntry copy = *src;
  formula::FormulaPtr f;
  if (copy.kind == CellKind::Formula) f = im.slots[copy.data.id].formula;
  CellEntry& e = im.get_or_create(to.row, to.col, copy.style);
  im.release(e);
  e.style = copy.style;
  if (f) {
    e.kind = CellKind::Formula;
    e.data.id = im.new_slot(formula::moved(f, from, to));
    note_verbatim_moved(s, *f, from, to);
  } else {
    e.kind = copy.kind;
    e.small = copy.small;
    e.data = copy.data;
  }
}

}  // namespace

void Sheet::fill_down(const Rect& r_in) {
  check_rect(r_in);
  Rect r = r_in;
  if (r.rows() == 1) {  // a single row fills from the row above
    if (r.top == 1) return;
    r.top -= 1;
  }
  require_writable({r.top + 1, r.left, r.bottom, r.right});
  // Room for the formulas the fill makes, so a long fill grows the slot table once.
  std::size_t formulas = 0;
  for_each_stored(*impl_, {r.top, r.left, r.top, r.right}, [&](std::int32_t, const CellEntry& e) {
    if (e.kind == CellKind::Formula) ++formulas;
  });
  impl_->slots.reserve(impl_->slots.size() + formulas * static_cast<std::size_t>(r.rows() - 1));
  for (std::int32_t col = r.left; col <= r.right; ++col) {
    for (std::int32_t row = r.top + 1; row <= r.bottom; ++row)
      copy_cell(*impl_, *this, {r.top, col}, {row, col});
  }
  impl_->trim();
  changed();
}

void Sheet::fill_right(const Rect& r_in) {
  check_rect(r_in);
  Rect r = r_in;
  if (r.cols() == 1) {
    if (r.left == 1) return;
    r.left -= 1;
  }
  require_writable({r.top, r.left + 1, r.bottom, r.right});
  for (std::int32_t row = r.top; row <= r.bottom; ++row)
    for (std::int32_t col = r.left + 1; col <= r.right; ++col)
      copy_cell(*impl_, *this, {row, r.left}, {row, col});
  impl_->trim();
  changed();
}

void Sheet::data_series(const Rect& r, const DataSeries& series) {
  check_rect(r);
  // Each line of the series runs from its first cell; a one-cell-long selection runs
  // on until the stop value.
  std::int32_t lines = series.by_columns ? r.cols() : r.rows();
  std::int32_t length = series.by_columns ? r.rows() : r.cols();
  bool open_ended = length == 1 && series.stop.has_value();
  for (std::int32_t i = 0; i < lines; ++i) {
    CellPos start = series.by_columns ? CellPos{r.top, r.left + i} : CellPos{r.top + i, r.left};
    Value first = value(start.row, start.col);
    if (!first.is_number()) continue;
    double v = first.number();
    std::int32_t limit =
        open_ended ? (series.by_columns ? kMaxRows - start.row + 1 : kMaxCols - start.col + 1)
                   : length;
    for (std::int32_t k = 1; k < limit; ++k) {
      double next = v + series.step * k;
      if (series.stop && ((series.step >= 0 && next > *series.stop + 1e-9) ||
                          (series.step < 0 && next < *series.stop - 1e-9)))
        break;
      CellPos p =
          series.by_columns ? CellPos{start.row + k, start.col} : CellPos{start.row, start.col + k};
      set_value(p.row, p.col, Value(next));
    }
  }
}

namespace {

// "A0099" -> {"A", "0099"}; no digits at the end -> nullopt.
std::optional<std::pair<std::string, std::string>> split_digit_suffix(const std::string& s) {
  std::size_t i = s.size();
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
  if (i == s.size() || s.size() - i > 15) return std::nullopt;
  return std::make_pair(s.substr(0, i), s.substr(i));
}

std::string bump_suffix(const std::string& digits, long long by) {
  long long n = std::stoll(digits) + by;
  if (n < 0) n = -n;
  std::string out = std::to_string(n);
  if (out.size() < digits.size()) out.insert(0, digits.size() - out.size(), '0');
  return out;
}

}  // namespace

void Sheet::auto_fill(const Rect& source, const Rect& target) {
  check_rect(source);
  check_rect(target);
  if (!target.contains(source) || (target.left != source.left && target.top != source.top)) {
    throw Error("Range 类的 AutoFill 方法无效：目标区域必须包含源区域");
  }
  bool down = target.rows() > source.rows();
  require_writable(target);
  std::int32_t lines = down ? source.cols() : source.rows();
  std::int32_t src_len = down ? source.rows() : source.cols();
  std::int32_t dst_len = down ? target.rows() : target.cols();
  for (std::int32_t i = 0; i < lines; ++i) {
    auto at = [&](std::int32_t k) {
      return down ? CellPos{source.top + k, source.left + i}
                  : CellPos{source.top + i, source.left + k};
    };
    std::vector<Value> vals;
    bool all_numbers = true;
    for (std::int32_t k = 0; k < src_len; ++k) {
      CellPos p = at(k);
      vals.push_back(has_formula(p.row, p.col) ? Value() : value(p.row, p.col));
      all_numbers = all_numbers && vals.back().is_number() && !has_formula(p.row, p.col);
    }
    double step = 0;
    if (all_numbers && src_len >= 2) {
      // Least-squares step over the source, as a linear trend.
      double n = src_len, sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (std::int32_t k = 0; k < src_len; ++k) {
        sx += k;
        sy += vals[k].number();
        sxx += double(k) * k;
        sxy += k * vals[k].number();
      }
      step = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }
    auto base_style = [&](CellPos p) { return style_id(p.row, p.col); };
    for (std::int32_t k = src_len; k < dst_len; ++k) {
      CellPos from = at(k % src_len);
      CellPos to = at(k);
      copy_cell(*impl_, *this, from, to);
      const Value& base = vals[k % src_len];
      if (has_formula(from.row, from.col)) continue;
      if (all_numbers && src_len >= 2) {
        double mean_x = (src_len - 1) / 2.0, mean_y = 0;
        for (const Value& v : vals) mean_y += v.number();
        mean_y /= src_len;
        impl_->set_plain(impl_->get_or_create(to.row, to.col, base_style(from)),
                         Value(mean_y + step * (k - mean_x)));
      } else if (base.is_text()) {
        if (auto parts = split_digit_suffix(base.text())) {
          long long cycles = k / src_len;
          // With several source cells the increment counts whole repeats of the block.
          impl_->set_plain(*impl_->find(to.row, to.col),
                           Value(parts->first + bump_suffix(parts->second, cycles)));
        }
      }
    }
  }
  impl_->trim();
  changed();
}

int Sheet::replace(const Rect& r, std::string_view what, std::string_view replacement,
                   bool whole_cell, bool match_case) {
  check_rect(r);
  struct Change {
    CellPos pos;
    formula::FormulaPtr formula;  // set for formula cells
    Value value;
  };
  std::vector<Change> changes;
  auto names = workbook_->sheet_names();
  // The area's formulas name the same few sheets again and again: look each name up
  // once (no sheet comes or goes while the changes are worked out).
  std::unordered_map<std::string, std::optional<SheetId>> found;
  names.find = [&found, find = std::move(names.find)](std::string_view name) {
    auto [it, fresh] = found.try_emplace(std::string(name));
    if (fresh) it->second = find(name);
    return it->second;
  };
  formula::RefTextReplace in_refs(what, replacement, match_case, names);
  // Work out every change first, so a replacement that breaks a formula changes nothing.
  for_each_cell(
      [&](std::int32_t row, std::int32_t col) {
        const CellEntry* e = impl_->find(row, col);
        if (e->kind == CellKind::StyleOnly) return;
        if (e->kind == CellKind::Formula) {
          const formula::Formula& now = *impl_->slots[e->data.id].formula;
          if (!whole_cell) {
            auto tree = in_refs.apply(now, {row, col});
            if (tree.outcome == formula::RefTextReplace::Outcome::NoMatch) return;
            if (tree.outcome == formula::RefTextReplace::Outcome::Replaced) {
              changes.push_back({{row, col}, std::move(tree.formula), Value()});
              return;
            }
          }
          std::string text = formula::to_a1(now, {row, col}, names);
          auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
          if (!out) return;
          formula::FormulaPtr f;
          try {
            f = formula::parse_a1(*out, {row, col}, names);
          } catch (const Error& err) {
            throw Error(std::string("替换后的公式有误（") + a1_name(row, col) + "）：" +
                        err.what());
          }
          changes.push_back({{row, col}, std::move(f), Value()});
          return;
        }
        Value v = impl_->plain_value(*e);
        std::string text = v.is_number() ? format_general(v.number()) : v.is_text() ? v.text() : "";
        if (text.empty()) return;
        auto out = cell_text::replace_text(text, what, replacement, whole_cell, match_case);
        if (!out) return;
        Value nv(*out);
        if (v.is_number())
          if (auto n = parse_number(*out)) nv = Value(*n);
        changes.push_back({{row, col}, nullptr, nv});
      },
      r);
  for (const Change& c : changes) require_writable(Rect::cell(c.pos.row, c.pos.col));
  for (Change& c : changes) {
    CellEntry& e = *impl_->find(c.pos.row, c.pos.col);
    if (c.formula) {
      impl_->release(e);
      e.kind = CellKind::Formula;
      e.data.id = impl_->new_slot(std::move(c.formula));
    } else {
      impl_->set_plain(e, c.value);
    }
  }
  if (!changes.empty()) changed();
  return static_cast<int>(changes.size());
}

}  // namespace engine
