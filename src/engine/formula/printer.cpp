// Prints the parsed form back as text. Parentheses are nodes of their own, so the
// text comes back as it was typed apart from spacing and letter case.

#include <unicode/uchar.h>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "engine/formula/ast.hpp"
#include "engine/formula/structured_ref.hpp"
#include "engine/formula/text_util.hpp"

namespace engine::formula {

namespace {

bool looks_like_reference(std::string_view name) {
  // A1 style: 1-3 letters then digits.
  std::size_t i = 0;
  while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
  std::size_t letters = i;
  while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
  if (i == name.size() && letters >= 1 && letters <= 3 && i > letters) return true;
  // R1C1 style: R, C, R3, C4, R3C4, RC.
  std::string up;
  for (char ch : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::size_t k = 0;
  auto digits = [&]() {
    while (k < up.size() && std::isdigit(static_cast<unsigned char>(up[k]))) ++k;
  };
  if (k < up.size() && up[k] == 'R') {
    ++k;
    digits();
  }
  if (k < up.size() && up[k] == 'C') {
    ++k;
    digits();
  }
  return k == up.size() && k > 0;
}

std::string number_text(double x) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  std::string s(buf, res.ptr);
  for (char& ch : s) {
    if (ch == 'e') ch = 'E';
  }
  return s;
}

class Printer {
 public:
  Printer(const Formula& f, CellPos origin, const SheetNames& names, bool r1c1,
          const std::string_view* home_table = nullptr)
      : f_(f), origin_(origin), names_(names), r1c1_(r1c1), home_table_(home_table) {}

  void node(std::int32_t i) {
    const Node& n = f_.nodes[static_cast<std::size_t>(i)];
    const bool colon_follows = colon_follows_;  // only this node, not what it contains
    colon_follows_ = false;
    switch (n.kind) {
      case NodeKind::Number:
        out_ += number_text(n.number);
        break;
      case NodeKind::String:
        out_ += '"';
        for (char ch : n.text) {
          out_ += ch;
          if (ch == '"') out_ += '"';
        }
        out_ += '"';
        break;
      case NodeKind::Bool:
        out_ += n.boolean ? "TRUE" : "FALSE";
        break;
      case NodeKind::Error:
        out_ += error_text(n.error);
        break;
      case NodeKind::Missing:
        break;
      case NodeKind::TableRef:
        out_ += home_table_ ? file_form_structured(n.text, *home_table_) : n.text;
        break;
      case NodeKind::Name:
      case NodeKind::Verbatim:
        out_ += n.text;
        break;
      case NodeKind::Ref:
        ref(n.ref);
        break;
      case NodeKind::ExtRef:
        book_prefix(n.ref.book, n.text);
        ref(n.ref);
        break;
      case NodeKind::ExtName: {
        std::size_t bang = n.text.rfind('!');
        book_prefix(n.ref.book, n.text.substr(0, bang));
        out_.append(n.text, bang + 1);
        break;
      }
      case NodeKind::Unary:
        out_ += n.op == Op::Neg ? "-" : "+";
        node(n.kids[0]);
        break;
      case NodeKind::Percent:
        node(n.kids[0]);
        out_ += '%';
        break;
      case NodeKind::Binary: {
        operand(n, 0, false);
        out_ += op_text(n.op);
        operand(n, 1, colon_follows);
        break;
      }
      case NodeKind::Array: {
        out_ += '{';
        auto cols = static_cast<std::size_t>(n.number);
        for (std::size_t k = 0; k < n.kids.size(); ++k) {
          if (k > 0) out_ += k % cols == 0 ? ';' : ',';
          node(n.kids[k]);
        }
        out_ += '}';
        break;
      }
      case NodeKind::Paren:
        out_ += '(';
        node(n.kids[0]);
        out_ += ')';
        break;
      case NodeKind::Call:
        call_name(n.text);
        out_ += '(';
        for (std::size_t k = 0; k < n.kids.size(); ++k) {
          if (k) out_ += ',';
          node(n.kids[k]);
        }
        out_ += ')';
        break;
    }
  }

  // One reference as node() prints it, without the leading '='.
  void lone_ref(const RefSpec& r) {
    out_.clear();
    ref(r);
  }

  std::string out_ = "=";

 private:
  // Names are kept upper case; a newer function's file prefix ("_xlfn.") is written as
  // the format spells it.
  void call_name(const std::string& name) {
    std::size_t prefix = 0;
    for (std::string_view p : {"_XLFN._XLWS.", "_XLFN.", "_XLWS."}) {
      if (name.compare(0, p.size(), p) == 0) {
        prefix = p.size();
        break;
      }
    }
    for (std::size_t i = 0; i < prefix; ++i)
      out_ += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    out_.append(name, prefix, std::string::npos);
  }

  // Beside ':' some operands are parenthesized so the text reads back the same: names
  // and numbers ("OFA:A", "1:3" would read as a column or row range in the other
  // notation), in R1C1 a single whole column or row ("C:C" would read as one), a
  // cell that ends a range which another ':' follows ("X:A1" then ":B2" would read
  // "A1:B2" as one area), and an area right after a cell.
  void operand(const Node& n, std::size_t k, bool colon_follows) {
    const Node& kid = f_.nodes[static_cast<std::size_t>(n.kids[k])];
    bool range = n.op == Op::Range;
    bool single_line = kid.kind == NodeKind::Ref &&
                       ((kid.ref.kind == RefKind::Cols && kid.ref.col1 == kid.ref.col2) ||
                        (kid.ref.kind == RefKind::Rows && kid.ref.row1 == kid.ref.row2));
    bool cell_before_colon =
        colon_follows && kid.kind == NodeKind::Ref && kid.ref.kind == RefKind::Cell;
    // "A1:" then "B2:C3" would read "A1:B2" as the area.
    const Node& left = f_.nodes[static_cast<std::size_t>(n.kids[0])];
    bool area_after_cell = k == 1 && left.kind == NodeKind::Ref && left.ref.kind == RefKind::Cell &&
                           kid.kind == NodeKind::Ref && kid.ref.kind == RefKind::Area;
    bool wrap = range && (kid.kind == NodeKind::Name || kid.kind == NodeKind::Number ||
                          (r1c1_ && single_line) || cell_before_colon || area_after_cell);
    if (wrap) out_ += '(';
    colon_follows_ = range && k == 0 && !wrap;
    node(n.kids[k]);
    colon_follows_ = false;
    if (wrap) out_ += ')';
  }
  bool colon_follows_ = false;  // the node being printed is the left side of a ':'

  static const char* op_text(Op op) {
    switch (op) {
      case Op::Add:
        return "+";
      case Op::Sub:
        return "-";
      case Op::Mul:
        return "*";
      case Op::Div:
        return "/";
      case Op::Pow:
        return "^";
      case Op::Concat:
        return "&";
      case Op::Eq:
        return "=";
      case Op::Ne:
        return "<>";
      case Op::Lt:
        return "<";
      case Op::Gt:
        return ">";
      case Op::Le:
        return "<=";
      case Op::Ge:
        return ">=";
      case Op::Range:
        return ":";
      default:
        return "?";
    }
  }

  // "[1]Sheet1!", "'[1]高一(1)班'!", or "[1]!" without a sheet: quoted as one.
  void book_prefix(std::int32_t book, const std::string& sheet) {
    std::string quoted = sheet.empty() ? sheet : quote_sheet_name(sheet);
    const std::string number = fmt::format("[{}]", book);
    if (!quoted.empty() && quoted.front() == '\'') {
      out_.append("'").append(number).append(quoted, 1);
    } else {
      out_.append(number).append(quoted);
    }
    out_ += '!';
  }

  void ref(const RefSpec& r) {
    if (!r1c1_ && !ref_rect(r, origin_)) {
      out_ += "#REF!";
      return;
    }
    if (r.sheet != kNoSheet) {
      auto name = [&](SheetId id) {
        return names_.name_of ? names_.name_of(id) : std::string("#REF");
      };
      if (r.sheet2 != kNoSheet) {
        // First:Last, quoted as one when either name needs quotes.
        std::string first = name(r.sheet), last = name(r.sheet2);
        bool plain = quote_sheet_name(first) == first && quote_sheet_name(last) == last;
        std::string span = first;
        span.append(":").append(last);
        out_ += plain ? span : quote_sheet_name(span);
      } else {
        out_ += quote_sheet_name(name(r.sheet));
      }
      out_ += '!';
    }
    switch (r.kind) {
      case RefKind::Cell:
        cell(r.row1, r.col1);
        break;
      case RefKind::Area:
        cell(r.row1, r.col1);
        out_ += ':';
        cell(r.row2, r.col2);
        break;
      case RefKind::Cols:
        if (r1c1_) {
          rc('C', r.col1);
          if (!(r.col1 == r.col2)) {
            out_ += ':';
            rc('C', r.col2);
          }
        } else {
          col(r.col1);
          out_ += ':';
          col(r.col2);
        }
        break;
      case RefKind::Rows:
        if (r1c1_) {
          rc('R', r.row1);
          if (!(r.row1 == r.row2)) {
            out_ += ':';
            rc('R', r.row2);
          }
        } else {
          row(r.row1);
          out_ += ':';
          row(r.row2);
        }
        break;
    }
  }
  void cell(Coord r, Coord c) {
    if (r1c1_) {
      rc('R', r);
      rc('C', c);
    } else {
      col(c);
      row(r);
    }
  }
  void rc(char letter, Coord c) {
    out_ += letter;
    if (c.abs) {
      out_ += std::to_string(c.v);
    } else if (c.v != 0) {
      out_ += '[' + std::to_string(c.v) + ']';
    }
  }
  void col(Coord c) {
    if (c.abs) out_ += '$';
    out_ += column_letters(c.at(origin_.col));
  }
  void row(Coord r) {
    if (r.abs) out_ += '$';
    out_ += std::to_string(r.at(origin_.row));
  }

  const Formula& f_;
  CellPos origin_;
  const SheetNames& names_;
  bool r1c1_;
  const std::string_view* home_table_;  // set: table references in their file form
};

}  // namespace

std::string quote_sheet_name(const std::string& name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
               !looks_like_reference(name);
  if (plain) {
    for (char32_t c : code_points(name)) {
      bool ok = c < 0x80 ? (std::isalnum(static_cast<int>(c)) || c == '_')
                         : static_cast<bool>(u_isalnum(static_cast<UChar32>(c)));
      if (!ok) {
        plain = false;
        break;
      }
    }
  }
  if (plain) return name;
  std::string out = "'";
  for (char ch : name) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

std::string to_a1(const Formula& f, CellPos origin, const SheetNames& names) {
  Printer p(f, origin, names, false);
  p.node(f.root);
  return p.out_;
}

std::string to_file_a1(const Formula& f, CellPos origin, const SheetNames& names,
                       std::string_view home_table) {
  Printer p(f, origin, names, false, &home_table);
  p.node(f.root);
  return p.out_;
}

std::string ref_to_a1(const RefSpec& r, CellPos origin, const SheetNames& names) {
  static const Formula kNone;
  Printer p(kNone, origin, names, false);
  p.lone_ref(r);
  return p.out_;
}

std::string to_r1c1(const Formula& f, const SheetNames& names) {
  Printer p(f, CellPos{}, names, true);
  p.node(f.root);
  return p.out_;
}

}  // namespace engine::formula
