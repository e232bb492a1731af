#include "engine/formula/lexer.hpp"
#include "engine/formula/structured_ref.hpp"

#include <charconv>
#include <optional>
#include <utility>

namespace engine::formula {

namespace {

bool is_alpha(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}
char upper(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char at(std::string_view s, std::size_t i) {
  return i < s.size() ? s[i] : '\0';
}

// What may not directly follow a reference without making it something else.
bool continues_word(std::string_view s, std::size_t i) {
  char ch = at(s, i);
  return is_name_char(ch) || ch == '(' || ch == '[';
}

struct A1Part {
  bool col_abs = false, row_abs = false;
  bool has_col = false, has_row = false;
  std::int64_t col = 0, row = 0;
  std::size_t end = 0;
};

std::optional<A1Part> scan_a1_part(std::string_view s, std::size_t i) {
  A1Part p;
  bool dollar = false;
  if (at(s, i) == '$') {
    dollar = true;
    ++i;
  }
  std::size_t letters = 0;
  while (is_alpha(at(s, i))) {
    if (++letters > 3) return std::nullopt;
    p.col = p.col * 26 + (upper(s[i]) - 'A' + 1);
    ++i;
  }
  if (letters > 0) {
    p.has_col = true;
    p.col_abs = dollar;
    if (at(s, i) == '$') {
      p.row_abs = true;
      ++i;
      if (!is_digit(at(s, i))) return std::nullopt;
    }
  } else {
    p.row_abs = dollar;
  }
  std::size_t digits = 0;
  while (is_digit(at(s, i))) {
    if (p.row <= kMaxRows) p.row = p.row * 10 + (s[i] - '0');
    ++digits;
    ++i;
  }
  p.has_row = digits > 0;
  if (!p.has_col && !p.has_row) return std::nullopt;
  p.end = i;
  return p;
}

Coord a1_coord(std::int64_t value, bool abs, std::int32_t origin) {
  auto v = static_cast<std::int32_t>(value);
  return abs ? Coord{v, true} : Coord{v - origin, false};
}

void check_a1_bounds(std::string_view s, std::size_t pos, const A1Part& p) {
  if ((p.has_col && (p.col < 1 || p.col > kMaxCols)) ||
      (p.has_row && (p.row < 1 || p.row > kMaxRows))) {
    fail_at(s, pos, "的引用超出工作表范围");
  }
}

}  // namespace

void normalise_ref(RefSpec& r, CellPos origin) {
  if (r.kind == RefKind::Cell) return;
  if (r.kind != RefKind::Cols && r.row1.at(origin.row) > r.row2.at(origin.row)) {
    std::swap(r.row1, r.row2);
  }
  if (r.kind != RefKind::Rows && r.col1.at(origin.col) > r.col2.at(origin.col)) {
    std::swap(r.col1, r.col2);
  }
}

namespace {

std::optional<std::size_t> scan_a1_ref(std::string_view s, std::size_t i, CellPos origin,
                                       RefSpec& out) {
  auto p1 = scan_a1_part(s, i);
  if (!p1) return std::nullopt;
  if (p1->has_col && p1->has_row) {
    std::size_t end = p1->end;
    if (is_name_char(at(s, end)) || at(s, end) == '(') return std::nullopt;
    check_a1_bounds(s, i, *p1);
    out.kind = RefKind::Cell;
    out.row1 = a1_coord(p1->row, p1->row_abs, origin.row);
    out.col1 = a1_coord(p1->col, p1->col_abs, origin.col);
    if (at(s, end) == ':') {
      auto p2 = scan_a1_part(s, end + 1);
      if (p2 && p2->has_col && p2->has_row && !continues_word(s, p2->end)) {
        check_a1_bounds(s, end + 1, *p2);
        out.kind = RefKind::Area;
        out.row2 = a1_coord(p2->row, p2->row_abs, origin.row);
        out.col2 = a1_coord(p2->col, p2->col_abs, origin.col);
        end = p2->end;
      }
    }
    normalise_ref(out, origin);
    return end;
  }
  if (at(s, p1->end) != ':') return std::nullopt;
  auto p2 = scan_a1_part(s, p1->end + 1);
  if (!p2 || p2->has_col != p1->has_col || p2->has_row != p1->has_row ||
      continues_word(s, p2->end)) {
    return std::nullopt;
  }
  check_a1_bounds(s, i, *p1);
  check_a1_bounds(s, p1->end + 1, *p2);
  if (p1->has_col) {
    out.kind = RefKind::Cols;
    out.col1 = a1_coord(p1->col, p1->col_abs, origin.col);
    out.col2 = a1_coord(p2->col, p2->col_abs, origin.col);
  } else {
    out.kind = RefKind::Rows;
    out.row1 = a1_coord(p1->row, p1->row_abs, origin.row);
    out.row2 = a1_coord(p2->row, p2->row_abs, origin.row);
  }
  normalise_ref(out, origin);
  return p2->end;
}

// One R or C part: "R", "R3", "R[-2]". Returns the end, or nullopt for bad brackets.
std::optional<std::size_t> scan_rc_part(std::string_view s, std::size_t i, Coord& c) {
  ++i;  // the letter
  if (at(s, i) == '[') {
    ++i;
    bool neg = false;
    if (at(s, i) == '-' || at(s, i) == '+') neg = s[i++] == '-';
    std::int64_t v = 0;
    std::size_t digits = 0;
    while (is_digit(at(s, i))) {
      if (v <= kMaxRows) v = v * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || at(s, i) != ']' || v > kMaxRows) return std::nullopt;
    c = {static_cast<std::int32_t>(neg ? -v : v), false};
    return i + 1;
  }
  if (is_digit(at(s, i))) {
    std::int64_t v = 0;
    while (is_digit(at(s, i))) {
      if (v <= kMaxRows) v = v * 10 + (s[i] - '0');
      ++i;
    }
    c = {static_cast<std::int32_t>(v > kMaxRows ? kMaxRows + 1 : v), true};
    return i;
  }
  c = {0, false};
  return i;
}

// One R1C1 reference without ':': a cell, a row or a column.
std::optional<std::size_t> scan_rc(std::string_view s, std::size_t i, RefKind& kind, Coord& row,
                                   Coord& col) {
  char ch = upper(at(s, i));
  if (ch == 'R') {
    auto end = scan_rc_part(s, i, row);
    if (!end) return std::nullopt;
    if (upper(at(s, *end)) == 'C') {
      auto end2 = scan_rc_part(s, *end, col);
      if (!end2) return std::nullopt;
      kind = RefKind::Cell;
      return end2;
    }
    kind = RefKind::Rows;
    return end;
  }
  if (ch == 'C') {
    kind = RefKind::Cols;
    return scan_rc_part(s, i, col);
  }
  return std::nullopt;
}

void check_rc_bounds(std::string_view s, std::size_t pos, const RefSpec& r, CellPos origin) {
  auto bad_row = [&](Coord c) {
    auto v = c.at(origin.row);
    return v < 1 || v > kMaxRows;
  };
  auto bad_col = [&](Coord c) {
    auto v = c.at(origin.col);
    return v < 1 || v > kMaxCols;
  };
  bool bad = false;
  if (r.kind != RefKind::Cols) bad = bad || bad_row(r.row1) || bad_row(r.row2);
  if (r.kind != RefKind::Rows) bad = bad || bad_col(r.col1) || bad_col(r.col2);
  if (bad) fail_at(s, pos, "的引用超出工作表范围");
}

std::optional<std::size_t> scan_r1c1_ref(std::string_view s, std::size_t i, CellPos origin,
                                         RefSpec& out) {
  RefKind kind{};
  Coord row, col;
  auto end = scan_rc(s, i, kind, row, col);
  if (!end || continues_word(s, *end)) return std::nullopt;
  out.kind = kind;
  out.row1 = out.row2 = row;
  out.col1 = out.col2 = col;
  if (at(s, *end) == ':') {
    RefKind kind2{};
    Coord row2, col2;
    auto end2 = scan_rc(s, *end + 1, kind2, row2, col2);
    if (end2 && kind2 == kind && !continues_word(s, *end2)) {
      if (kind == RefKind::Cell) out.kind = RefKind::Area;
      out.row2 = row2;
      out.col2 = col2;
      end = end2;
    }
  }
  check_rc_bounds(s, i, out, origin);
  normalise_ref(out, origin);
  return end;
}

std::optional<std::size_t> scan_ref(std::string_view s, std::size_t i, const LexOptions& o,
                                    RefSpec& out) {
  return o.r1c1 ? scan_r1c1_ref(s, i, o.origin, out) : scan_a1_ref(s, i, o.origin, out);
}

// A bare name that the other notation would read as a reference ("A1" in an R1C1
// formula, "RC" in an A1 one) would change meaning when the formula is printed in
// that notation, so such names are refused.
bool reads_as_reference_in_other_notation(const std::string& word, const LexOptions& o) {
  LexOptions other = o;
  other.r1c1 = !o.r1c1;
  RefSpec ref;
  try {
    auto end = scan_ref(word, 0, other, ref);
    return end && *end == word.size();
  } catch (const Error&) {
    return true;  // shaped like a reference there, if an invalid one
  }
}

SheetId resolve_sheet(const std::string& name, const SheetNames& names) {
  std::optional<SheetId> id;
  if (names.find) id = names.find(name);
  if (!id) fail("找不到工作表“" + quote_input(name) + "”");
  return *id;
}

bool starts_with_ci(std::string_view s, std::size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (upper(s[i + k]) != word[k]) return false;
  }
  return true;
}

}  // namespace

bool is_name_char(char ch) {
  return is_alpha(ch) || is_digit(ch) || ch == '_' || ch == '.' || ch == '\\' ||
         static_cast<unsigned char>(ch) >= 0x80;
}

void fail(std::string_view what) {
  throw Error("公式有误：" + std::string(what));
}

void fail_at(std::string_view text, std::size_t byte_pos, std::string_view what) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < byte_pos && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
  }
  fail("第 " + std::to_string(chars + 1) + " 个字符处" + std::string(what));
}

namespace {

// A table reference from `start`, its bracketed part at `bracket`: the token, and the
// end of its text.
std::size_t table_ref(std::string_view s, std::size_t start, std::size_t bracket,
                      std::vector<Token>& out) {
  auto end = structured_end(s, bracket);
  if (!end) fail_at(s, bracket, "的表格引用缺少右方括号");
  if (!parse_structured(s.substr(bracket, *end - bracket)))
    fail_at(s, bracket, "的表格引用无法识别");
  Token t;
  t.kind = TokKind::TableRef;
  t.pos = start;
  t.text = std::string(s.substr(start, *end - start));
  out.push_back(std::move(t));
  return *end;
}

// "[12]" at `i`, the number of another workbook: the number and the end, or nullopt.
std::optional<std::pair<std::int32_t, std::size_t>> book_prefix(std::string_view s, std::size_t i) {
  if (at(s, i) != '[' || !is_digit(at(s, i + 1))) return std::nullopt;
  std::int64_t v = 0;
  std::size_t k = i + 1;
  while (is_digit(at(s, k))) {
    if (v <= kMaxRows) v = v * 10 + (s[k] - '0');
    ++k;
  }
  if (at(s, k) != ']' || v == 0 || v > kMaxRows) return std::nullopt;
  return std::pair{static_cast<std::int32_t>(v), k + 1};
}

// What follows "[1]Sheet1!" at `pos`: a reference to the other workbook's cells, or a
// name it defines. Returns the end.
std::size_t external_after(std::string_view s, std::size_t pos, std::int32_t book,
                           std::string sheet, std::size_t start, const LexOptions& o,
                           std::vector<Token>& out) {
  Token t;
  t.pos = start;
  t.ref.book = book;
  std::size_t word = pos;
  while (is_name_char(at(s, word))) ++word;
  auto end = scan_ref(s, pos, o, t.ref);
  if (end && *end >= word) {
    t.kind = TokKind::Ref;
    t.text = std::move(sheet);
    out.push_back(std::move(t));
    return *end;
  }
  if (word == pos || is_digit(s[pos])) fail_at(s, pos, "缺少单元格引用");
  t.kind = TokKind::Name;
  t.text = std::move(sheet);
  t.text.append("!").append(s.substr(pos, word - pos));
  out.push_back(std::move(t));
  return word;
}

}  // namespace

std::vector<Token> tokenize(std::string_view s, std::size_t i, const LexOptions& o,
                            const SheetNames& names) {
  std::vector<Token> out;
  auto ref_after_sheet = [&](std::size_t pos, SheetId sheet, std::size_t at_pos) {
    Token t;
    t.kind = TokKind::Ref;
    t.pos = at_pos;
    auto end = scan_ref(s, pos, o, t.ref);
    if (!end) fail_at(s, pos, "缺少单元格引用");
    t.ref.sheet = sheet;
    out.push_back(std::move(t));
    return *end;
  };
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    Token t;
    t.pos = i;
    if (i >= s.size()) {
      t.kind = TokKind::End;
      out.push_back(std::move(t));
      return out;
    }
    char ch = s[i];
    if (ch == '"') {
      std::size_t k = i + 1;
      while (true) {
        if (k >= s.size()) fail_at(s, i, "的文本缺少结束的引号");
        if (s[k] == '"') {
          if (at(s, k + 1) == '"') {
            t.text += '"';
            k += 2;
            continue;
          }
          break;
        }
        t.text += s[k++];
      }
      t.kind = TokKind::String;
      out.push_back(std::move(t));
      i = k + 1;
      continue;
    }
    if (ch == '#') {
      static constexpr std::string_view kErrors[] = {"#DIV/0!", "#VALUE!", "#NAME?", "#NULL!",
                                                     "#NUM!",   "#REF!",   "#N/A"};
      bool found = false;
      for (auto e : kErrors) {
        if (starts_with_ci(s, i, e)) {
          t.kind = TokKind::Error;
          t.error = *parse_error_text(e);
          i += e.size();
          found = true;
          break;
        }
      }
      if (!found) fail_at(s, i, "的错误值无法识别");
      out.push_back(std::move(t));
      continue;
    }
    if (ch == '\'') {
      std::string name;
      std::size_t k = i + 1;
      while (true) {
        if (k >= s.size()) fail_at(s, i, "的工作表名称缺少结束的单引号");
        if (s[k] == '\'') {
          if (at(s, k + 1) == '\'') {
            name += '\'';
            k += 2;
            continue;
          }
          break;
        }
        name += s[k++];
      }
      if (at(s, k + 1) != '!') fail_at(s, k + 1, "缺少“!”");
      if (auto book = book_prefix(name, 0)) {
        i = external_after(s, k + 2, book->first, name.substr(book->second), i, o, out);
        continue;
      }
      // 'First:Last'!A1 spans sheets, unless a sheet is named so.
      std::size_t colon = name.find(':');
      if (colon != std::string::npos && !(names.find && names.find(name))) {
        SheetId first = resolve_sheet(name.substr(0, colon), names);
        SheetId last = resolve_sheet(name.substr(colon + 1), names);
        i = ref_after_sheet(k + 2, first, i);
        out.back().ref.sheet2 = last;
        continue;
      }
      SheetId sheet = resolve_sheet(name, names);
      i = ref_after_sheet(k + 2, sheet, i);
      continue;
    }
    if (is_digit(ch) || ch == '.' || ch == '$' || is_name_char(ch)) {
      // A word ending in '!' names a sheet.
      std::size_t k = i;
      while (is_name_char(at(s, k))) ++k;
      if (k > i && at(s, k) == '!') {
        SheetId sheet = resolve_sheet(std::string(s.substr(i, k - i)), names);
        i = ref_after_sheet(k + 1, sheet, i);
        continue;
      }
      // First:Last!A1, a reference across sheets.
      if (k > i && at(s, k) == ':' && !is_digit(ch)) {
        std::size_t m = k + 1;
        while (is_name_char(at(s, m))) ++m;
        if (m > k + 1 && at(s, m) == '!') {
          SheetId first = resolve_sheet(std::string(s.substr(i, k - i)), names);
          SheetId last = resolve_sheet(std::string(s.substr(k + 1, m - k - 1)), names);
          i = ref_after_sheet(m + 1, first, i);
          out.back().ref.sheet2 = last;
          continue;
        }
      }
      if (k > i && at(s, k) == '(' && !is_digit(ch) && ch != '.') {
        t.kind = TokKind::Func;
        for (std::size_t m = i; m < k; ++m) t.text += upper(s[m]);
        out.push_back(std::move(t));
        i = k + 1;
        continue;
      }
      if (auto end = scan_ref(s, i, o, t.ref)) {
        t.kind = TokKind::Ref;
        out.push_back(std::move(t));
        i = *end;
        continue;
      }
      if (k > i && at(s, k) == '[' && !is_digit(ch) && ch != '$') {
        // A table is never named like a reference (R, C, R1C1, A1 ...).
        const std::string table(s.substr(i, k - i));
        LexOptions flipped = o;
        flipped.r1c1 = !o.r1c1;
        if (reads_as_reference_in_other_notation(table, o) ||
            reads_as_reference_in_other_notation(table, flipped))
          fail_at(s, i, "的表格名称“" + table + "”无效");
        i = table_ref(s, i, k, out);
        continue;
      }
      if (is_digit(ch) || ch == '.') {
        std::size_t m = i;
        while (is_digit(at(s, m))) ++m;
        if (at(s, m) == '.') {
          ++m;
          while (is_digit(at(s, m))) ++m;
        }
        if (upper(at(s, m)) == 'E') {
          std::size_t e = m + 1;
          if (at(s, e) == '+' || at(s, e) == '-') ++e;
          if (is_digit(at(s, e))) {
            while (is_digit(at(s, e))) ++e;
            m = e;
          }
        }
        std::string digits(s.substr(i, m - i));
        if (digits == ".") fail_at(s, i, "无法识别“.”");
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), t.number);
        if (res.ec != std::errc() || is_name_char(at(s, m))) {
          fail_at(s, i, "的数字无法识别");
        }
        t.kind = TokKind::Number;
        out.push_back(std::move(t));
        i = m;
        continue;
      }
      if (ch == '$' || k == i) fail_at(s, i, "的引用无法识别");
      std::string word(s.substr(i, k - i));
      std::string up;
      for (char c : word) up += upper(c);
      if (up == "TRUE" || up == "FALSE") {
        t.kind = TokKind::Bool;
        t.boolean = up == "TRUE";
      } else {
        std::size_t after = k;
        while (at(s, after) == ' ') ++after;
        if (at(s, after) != '(' && reads_as_reference_in_other_notation(word, o)) {
          fail_at(s, i, "的“" + word + "”不是有效的引用");
        }
        t.kind = TokKind::Name;
        t.text = word;
      }
      out.push_back(std::move(t));
      i = k;
      continue;
    }
    if (auto book = book_prefix(s, i)) {
      // "[1]" alone is a table's column named 1; with a sheet and '!' another workbook.
      std::size_t k = book->second;
      while (is_name_char(at(s, k))) ++k;
      if (at(s, k) == '!') {
        std::string sheet(s.substr(book->second, k - book->second));
        i = external_after(s, k + 1, book->first, std::move(sheet), i, o, out);
        continue;
      }
    }
    if (ch == '[') {
      i = table_ref(s, i, i, out);
      continue;
    }
    switch (ch) {
      case '(':
        t.kind = TokKind::LParen;
        break;
      case ')':
        t.kind = TokKind::RParen;
        break;
      case ',':
        t.kind = TokKind::Comma;
        break;
      case '{':
        t.kind = TokKind::LBrace;
        break;
      case '}':
        t.kind = TokKind::RBrace;
        break;
      case ';':
        t.kind = TokKind::Semicolon;
        break;
      case '<':
        t.kind = TokKind::Op;
        t.text = (at(s, i + 1) == '=' || at(s, i + 1) == '>') ? std::string(s.substr(i, 2)) : "<";
        break;
      case '>':
        t.kind = TokKind::Op;
        t.text = at(s, i + 1) == '=' ? ">=" : ">";
        break;
      case '+':
      case '-':
      case '*':
      case '/':
      case '^':
      case '&':
      case '%':
      case '=':
      case ':':
        t.kind = TokKind::Op;
        t.text = std::string(1, ch);
        break;
      default: {
        std::size_t len = 1;
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0xC0) len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        fail_at(s, i, "无法识别“" + quote_input(s.substr(i, len)) + "”");
      }
    }
    i += t.kind == TokKind::Op ? t.text.size() : 1;
    out.push_back(std::move(t));
  }
}

}  // namespace engine::formula
