// Recursive descent over the token list with spreadsheet precedence, lowest
// first: comparison, '&', '+ -', '* /', '^', unary sign, '%', ':'.

#include <algorithm>
#include <cstdint>

#include "engine/formula/ast.hpp"
#include "engine/formula/functions/registry.hpp"
#include "engine/formula/lexer.hpp"

namespace engine::formula {

namespace {

// Deep enough for any real formula, shallow enough that evaluation and printing
// (which recurse) stay far from the stack limit.
constexpr int kMaxDepth = 255;
// Long operator chains (1+1+1...) nest without parentheses; bound those too.
constexpr int kMaxHeight = 2000;

class Parser {
 public:
  Parser(std::string_view text, std::vector<Token> tokens, CellPos origin)
      : text_(text), toks_(std::move(tokens)), origin_(origin) {}

  std::shared_ptr<Formula> run() {
    f_ = std::make_shared<Formula>();
    f_->root = comparison();
    if (peek().kind != TokKind::End) {
      if (peek().kind == TokKind::RParen) fail_at(text_, peek().pos, "有多余的右括号");
      fail_at(text_, peek().pos, "缺少运算符");
    }
    return f_;
  }

 private:
  const Token& peek() const { return toks_[pos_]; }
  bool peek_op(std::string_view op) const {
    return peek().kind == TokKind::Op && peek().text == op;
  }

  std::int32_t add(Node n) {
    int d = 1;
    for (auto k : n.kids) d = std::max(d, height_[k] + 1);
    if (d > kMaxHeight) fail("公式过于复杂：运算层数太多");
    height_.push_back(d);
    f_->nodes.push_back(std::move(n));
    return static_cast<std::int32_t>(f_->nodes.size() - 1);
  }
  std::int32_t binary(Op op, std::int32_t a, std::int32_t b) {
    Node n;
    n.kind = NodeKind::Binary;
    n.op = op;
    n.kids = {a, b};
    if (op == Op::Range &&
        (f_->nodes[a].kind != NodeKind::Ref || f_->nodes[b].kind != NodeKind::Ref)) {
      f_->is_volatile = true;  // the range is computed, not known from the text
    }
    return add(std::move(n));
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) fail("嵌套层数超过 " + std::to_string(kMaxDepth) + " 层");
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  std::int32_t comparison() {
    DepthGuard guard(*this);
    std::int32_t left = concat();
    while (true) {
      Op op;
      if (peek_op("="))
        op = Op::Eq;
      else if (peek_op("<>"))
        op = Op::Ne;
      else if (peek_op("<"))
        op = Op::Lt;
      else if (peek_op(">"))
        op = Op::Gt;
      else if (peek_op("<="))
        op = Op::Le;
      else if (peek_op(">="))
        op = Op::Ge;
      else
        return left;
      ++pos_;
      left = binary(op, left, concat());
    }
  }
  std::int32_t concat() {
    std::int32_t left = additive();
    while (peek_op("&")) {
      ++pos_;
      left = binary(Op::Concat, left, additive());
    }
    return left;
  }
  std::int32_t additive() {
    std::int32_t left = multiplicative();
    while (peek_op("+") || peek_op("-")) {
      Op op = peek().text == "+" ? Op::Add : Op::Sub;
      ++pos_;
      left = binary(op, left, multiplicative());
    }
    return left;
  }
  std::int32_t multiplicative() {
    std::int32_t left = power();
    while (peek_op("*") || peek_op("/")) {
      Op op = peek().text == "*" ? Op::Mul : Op::Div;
      ++pos_;
      left = binary(op, left, power());
    }
    return left;
  }
  std::int32_t power() {
    std::int32_t left = unary();
    while (peek_op("^")) {
      ++pos_;
      left = binary(Op::Pow, left, unary());
    }
    return left;
  }
  std::int32_t unary() {
    if (peek_op("-") || peek_op("+")) {
      DepthGuard guard(*this);
      Node n;
      n.kind = NodeKind::Unary;
      n.op = peek().text == "-" ? Op::Neg : Op::Plus;
      ++pos_;
      n.kids = {unary()};
      return add(std::move(n));
    }
    return postfix();
  }
  std::int32_t postfix() {
    std::int32_t e = range();
    while (peek_op("%")) {
      ++pos_;
      Node n;
      n.kind = NodeKind::Percent;
      n.kids = {e};
      e = add(std::move(n));
    }
    return e;
  }
  std::int32_t range() {
    std::int32_t left = primary();
    while (peek_op(":")) {
      ++pos_;
      std::int32_t right = primary();
      // "A1 : B3" written with spaces is still one area.
      Node& a = f_->nodes[static_cast<std::size_t>(left)];
      const Node& b = f_->nodes[static_cast<std::size_t>(right)];
      if (a.kind == NodeKind::Ref && b.kind == NodeKind::Ref && a.ref.kind == RefKind::Cell &&
          b.ref.kind == RefKind::Cell && b.ref.sheet == kNoSheet &&
          right == static_cast<std::int32_t>(f_->nodes.size()) - 1) {
        a.ref.kind = RefKind::Area;
        a.ref.row2 = b.ref.row1;
        a.ref.col2 = b.ref.col1;
        normalise_ref(a.ref, origin_);
        f_->nodes.pop_back();
        height_.pop_back();
        continue;
      }
      left = binary(Op::Range, left, right);
    }
    return left;
  }

  std::int32_t primary() {
    const Token& t = peek();
    Node n;
    if (constant(t, n)) {
      ++pos_;
      return add(std::move(n));
    }
    switch (t.kind) {
      case TokKind::Ref:
        n.kind = t.ref.book ? NodeKind::ExtRef : NodeKind::Ref;
        n.ref = t.ref;
        n.text = t.text;
        break;
      case TokKind::TableRef:
        n.kind = NodeKind::TableRef;
        n.text = t.text;
        // Its cells are known only when it is computed.
        f_->is_volatile = true;
        break;
      case TokKind::Name:
        n.text = t.text;
        if (t.ref.book) {
          n.kind = NodeKind::ExtName;
          n.ref.book = t.ref.book;
          break;
        }
        n.kind = NodeKind::Name;
        f_->has_names = true;
        break;
      case TokKind::LParen: {
        std::size_t open = t.pos;
        ++pos_;
        n.kind = NodeKind::Paren;
        n.kids = {comparison()};
        if (peek().kind != TokKind::RParen) fail_at(text_, open, "的左括号缺少对应的右括号");
        ++pos_;
        return add(std::move(n));
      }
      case TokKind::Func:
        return call();
      case TokKind::LBrace:
        return array_constant();
      case TokKind::End:
        fail_at(text_, t.pos, "缺少运算对象");
      default:
        fail_at(text_, t.pos, "缺少运算对象，却遇到“" + token_text(t) + "”");
    }
    ++pos_;
    return add(std::move(n));
  }

  // A number, text, boolean or error token as its node; false for anything else.
  static bool constant(const Token& t, Node& n) {
    switch (t.kind) {
      case TokKind::Number:
        n.kind = NodeKind::Number;
        n.number = t.number;
        return true;
      case TokKind::String:
        n.kind = NodeKind::String;
        n.text = t.text;
        return true;
      case TokKind::Bool:
        n.kind = NodeKind::Bool;
        n.boolean = t.boolean;
        return true;
      case TokKind::Error:
        n.kind = NodeKind::Error;
        n.error = t.error;
        return true;
      default:
        return false;
    }
  }

  // {1,2;3,4}: numbers (with a sign), texts, booleans and errors in equal rows.
  std::int32_t array_constant() {
    std::size_t open = peek().pos;
    ++pos_;
    Node n;
    n.kind = NodeKind::Array;
    std::size_t cols = 0, in_row = 0;
    while (true) {
      Node el;
      const Token& t = peek();
      bool minus = false;
      if (peek_op("-") || peek_op("+")) {
        minus = peek().text == "-";
        ++pos_;
        if (peek().kind != TokKind::Number) fail_at(text_, peek().pos, "的数组常量只能包含常量");
      }
      if (!constant(peek(), el)) fail_at(text_, t.pos, "的数组常量只能包含常量");
      if (minus) el.number = -el.number;
      ++pos_;
      n.kids.push_back(add(std::move(el)));
      ++in_row;
      if (peek().kind == TokKind::Comma) {
        ++pos_;
        continue;
      }
      if (peek().kind != TokKind::Semicolon && peek().kind != TokKind::RBrace)
        fail_at(text_, open, "的数组常量缺少右大括号");
      if (cols == 0) cols = in_row;
      if (in_row != cols) fail_at(text_, open, "的数组常量各行长度不同");
      in_row = 0;
      if (peek().kind == TokKind::RBrace) break;
      ++pos_;
    }
    ++pos_;
    n.number = static_cast<double>(cols);
    return add(std::move(n));
  }

  std::int32_t call() {
    DepthGuard guard(*this);
    const Token& t = peek();
    std::size_t open = t.pos;
    Node n;
    n.kind = NodeKind::Call;
    n.text = t.text;
    n.fn = find_function(n.text);
    if (n.fn && n.fn->is_volatile) f_->is_volatile = true;
    if (!n.fn) f_->uncomputed = true;
    ++pos_;
    if (peek().kind == TokKind::RParen) {
      ++pos_;
      return add(std::move(n));
    }
    while (true) {
      if (peek().kind == TokKind::Comma || peek().kind == TokKind::RParen) {
        Node missing;
        missing.kind = NodeKind::Missing;
        n.kids.push_back(add(std::move(missing)));
      } else {
        n.kids.push_back(comparison());
      }
      if (peek().kind == TokKind::Comma) {
        ++pos_;
        continue;
      }
      if (peek().kind == TokKind::RParen) {
        ++pos_;
        break;
      }
      if (peek().kind == TokKind::End) fail_at(text_, open, "的函数 " + n.text + " 缺少右括号");
      fail_at(text_, peek().pos, "的函数参数之间缺少逗号");
    }
    return add(std::move(n));
  }

  std::string token_text(const Token& t) const {
    std::size_t end = pos_ + 1 < toks_.size() ? toks_[pos_ + 1].pos : text_.size();
    std::string s(text_.substr(t.pos, end - t.pos));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::string_view text_;
  std::vector<Token> toks_;
  CellPos origin_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::vector<int> height_;
  std::shared_ptr<Formula> f_;
};

FormulaPtr parse(std::string_view text, CellPos origin, const SheetNames& names, bool r1c1) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start >= text.size() || text[start] != '=') fail("公式应以“=”开头");
  auto tokens = tokenize(text, start + 1, LexOptions{r1c1, origin}, names);
  return Parser(text, std::move(tokens), origin).run();
}

}  // namespace

FormulaPtr parse_a1(std::string_view text, CellPos origin, const SheetNames& names) {
  return parse(text, origin, names, false);
}

FormulaPtr parse_r1c1(std::string_view text, CellPos origin, const SheetNames& names) {
  return parse(text, origin, names, true);
}

}  // namespace engine::formula
