#include "engine/formula/structured_ref.hpp"

#include <algorithm>
#include <cctype>

#include "engine/formula/ast.hpp"
#include "engine/formula/text_util.hpp"

namespace engine::formula {

namespace {

std::string unescaped(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::optional<std::uint8_t> area_of(std::string_view word) {
  static constexpr std::pair<std::string_view, std::uint8_t> kAreas[] = {
      {"#All", kAreaAll},
      {"#Data", kAreaData},
      {"#Headers", kAreaHeaders},
      {"#Totals", kAreaTotals},
      {"#This Row", kAreaThisRow}};
  for (auto [name, area] : kAreas)
    if (equal_ignore_case(word, name)) return area;
  return std::nullopt;
}

// One item of a list: "[#Data]" or "[列]" (already without its brackets), into `spec`.
bool add_item(std::string_view inner, StructuredSpec& spec, bool& column_seen) {
  if (!inner.empty() && inner.front() == '#') {
    auto area = area_of(inner);
    if (!area) return false;
    spec.areas |= *area;
    return true;
  }
  if (column_seen) return false;
  column_seen = true;
  spec.first_column = unescaped(inner);
  return !spec.first_column.empty();
}

// The items of "[a],[b]:[c]" with their separators.
bool parse_list(std::string_view s, StructuredSpec& spec) {
  bool column_seen = false;
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size() || s[i] != '[') return false;
    auto end = structured_end(s, i);
    if (!end) return false;
    const std::string_view first = s.substr(i + 1, *end - i - 2);
    i = *end;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == ':') {
      // A span of columns.
      ++i;
      while (i < s.size() && s[i] == ' ') ++i;
      if (i >= s.size() || s[i] != '[' || column_seen) return false;
      auto last_end = structured_end(s, i);
      if (!last_end || first.empty() || first.front() == '#') return false;
      spec.first_column = unescaped(first);
      spec.last_column = unescaped(s.substr(i + 1, *last_end - i - 2));
      if (spec.last_column.empty() || spec.last_column.front() == '#') return false;
      column_seen = true;
      i = *last_end;
    } else if (!add_item(first, spec, column_seen)) {
      return false;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) return true;
    if (s[i] != ',') return false;
    ++i;
  }
}

}  // namespace

std::optional<std::size_t> structured_end(std::string_view s, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < s.size(); ++i) {
    if (s[i] == '\'') {
      ++i;  // the next character is itself
    } else if (s[i] == '[') {
      ++depth;
    } else if (s[i] == ']' && --depth == 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<StructuredSpec> parse_structured(std::string_view b) {
  if (b.size() < 2 || b.front() != '[' || b.back() != ']') return std::nullopt;
  std::string_view inner = b.substr(1, b.size() - 2);
  StructuredSpec spec;
  if (trimmed(inner).empty()) return spec;
  if (inner.front() == '@') {
    spec.areas = kAreaThisRow;
    std::string_view rest = trimmed(inner.substr(1));
    if (rest.empty()) return spec;
    if (rest.front() == '[') {
      StructuredSpec inner_spec;
      if (!parse_list(rest, inner_spec) || inner_spec.areas) return std::nullopt;
      inner_spec.areas = kAreaThisRow;
      return inner_spec;
    }
    spec.first_column = unescaped(rest);
    return spec;
  }
  if (inner.front() == '#') {
    auto area = area_of(inner);
    if (!area) return std::nullopt;
    spec.areas = *area;
    return spec;
  }
  if (trimmed(inner).front() == '[') {
    if (!parse_list(trimmed(inner), spec)) return std::nullopt;
    return spec;
  }
  // A plain column name: brackets inside must be escaped.
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\'') {
      ++i;
    } else if (inner[i] == '[' || inner[i] == ']') {
      return std::nullopt;
    }
  }
  spec.first_column = unescaped(inner);
  return spec;
}

StructuredCells resolve_structured(const StructuredSpec& spec, const TableInfo& t, SheetId,
                                   CellPos origin) {
  StructuredCells out;
  auto fail = [&](ErrorCode e) {
    out.error = e;
    return out;
  };
  const std::int32_t data_top = t.ref.top + t.header_rows;
  const std::int32_t data_bottom = t.ref.bottom - t.totals_rows;
  std::uint8_t areas = spec.areas ? spec.areas : kAreaData;
  std::int32_t top = 0, bottom = 0;
  if (areas & kAreaAll) {
    top = t.ref.top;
    bottom = t.ref.bottom;
  } else if (areas & kAreaThisRow) {
    if (areas != kAreaThisRow) return fail(ErrorCode::Value);
    if (origin.row < data_top || origin.row > data_bottom) return fail(ErrorCode::Value);
    top = bottom = origin.row;
  } else {
    // Headers, data and totals are one band from the first named to the last.
    if ((areas & kAreaHeaders) && t.header_rows == 0) return fail(ErrorCode::Ref);
    if ((areas & kAreaTotals) && t.totals_rows == 0) return fail(ErrorCode::Ref);
    if ((areas & kAreaHeaders) && (areas & kAreaTotals) && !(areas & kAreaData))
      return fail(ErrorCode::Ref);
    top = areas & kAreaHeaders ? t.ref.top : areas & kAreaData ? data_top : t.ref.bottom;
    bottom = areas & kAreaTotals ? t.ref.bottom : areas & kAreaData ? data_bottom : t.ref.top;
  }
  std::int32_t left = t.ref.left, right = t.ref.right;
  if (!spec.first_column.empty()) {
    auto place = [&](const std::string& name) -> std::optional<std::int32_t> {
      for (std::size_t k = 0; k < t.columns.size(); ++k)
        if (equal_ignore_case(t.columns[k], name)) return t.ref.left + static_cast<std::int32_t>(k);
      return std::nullopt;
    };
    auto a = place(spec.first_column);
    auto b = spec.last_column.empty() ? a : place(spec.last_column);
    if (!a || !b) return fail(ErrorCode::Ref);
    left = std::min(*a, *b);
    right = std::max(*a, *b);
  }
  if (bottom < top) return fail(ErrorCode::Ref);
  out.rect = Rect{top, left, bottom, right};
  return out;
}

std::string_view structured_table(std::string_view text) {
  return text.substr(0, std::min(text.find('['), text.size()));
}

std::string_view structured_part(std::string_view text) {
  return text.substr(structured_table(text).size());
}

std::string file_form_structured(std::string_view text, std::string_view home_table) {
  std::string_view table = structured_table(text), part = structured_part(text);
  if (table.empty()) table = home_table;
  if (table.empty()) return std::string(text);
  std::string out(table);
  if (!part.starts_with("[@") || part.size() < 3) return out.append(part);
  const std::string_view inside = part.substr(2, part.size() - 3);  // between "[@" and "]"
  if (inside.empty()) return out.append("[#This Row]");
  out.append("[[#This Row],");
  if (inside.front() == '[') return out.append(inside).append("]");
  return out.append("[").append(inside).append("]]");
}

}  // namespace engine::formula

namespace engine::formula {

namespace {

std::string escaped_column(std::string_view name) {
  std::string out;
  for (char ch : name) {
    if (ch == '[' || ch == ']' || ch == '#' || ch == '\'') out += '\'';
    out += ch;
  }
  return out;
}

}  // namespace

std::string renamed_structured(std::string_view text, std::string_view old_table,
                               std::string_view new_table,
                               const std::vector<std::pair<std::string, std::string>>& columns) {
  std::string out(structured_table(text));
  if (!new_table.empty() && equal_ignore_case(out, old_table)) out = new_table;
  const std::string_view b = structured_part(text);
  auto rename = [&](std::string_view segment) {
    const std::string name = unescaped(segment);
    for (const auto& [from, to] : columns)
      if (equal_ignore_case(name, from)) return escaped_column(to);
    return std::string(segment);
  };
  std::size_t i = 0;
  while (i < b.size()) {
    if (b[i] != '[' || i + 1 >= b.size() || b[i + 1] == '[') {
      out += b[i++];
      continue;
    }
    // The innermost part from here: a column name, an area, or '@' before either.
    out += b[i++];
    if (b[i] == '@') out += b[i++];
    std::size_t k = i;
    while (k < b.size() && b[k] != ']' && b[k] != '[') k += b[k] == '\'' ? 2 : 1;
    k = std::min(k, b.size());
    const std::string_view segment = b.substr(i, k - i);
    out += segment.empty() || segment.front() == '#' ? std::string(segment) : rename(segment);
    i = k;
  }
  return out;
}

}  // namespace engine::formula

namespace engine::formula {

FormulaPtr rename_table_refs(const Formula& f, bool inside, std::string_view old_table,
                             std::string_view new_table,
                             const std::vector<std::pair<std::string, std::string>>& columns) {
  std::shared_ptr<Formula> out;
  for (std::size_t i = 0; i < f.nodes.size(); ++i) {
    const Node& n = f.nodes[i];
    if (n.kind != NodeKind::TableRef) continue;
    const std::string_view table = structured_table(n.text);
    if (table.empty() ? !inside : !equal_ignore_case(table, old_table)) continue;
    std::string text = renamed_structured(n.text, old_table, new_table, columns);
    if (text == n.text) continue;
    if (!out) out = std::make_shared<Formula>(f);
    out->nodes[i].text = std::move(text);
  }
  return out;
}

}  // namespace engine::formula
