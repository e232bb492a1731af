// Find and replace over formula text without printing and parsing whole formulas: a
// template's formulas are re-targeted by replacing a column letter in their references
// ("设置!F" to "设置!G", "C$" to "D$"), thousands at a time.

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "cell_text/replace_text.hpp"
#include "engine/formula/ast.hpp"

namespace engine::formula {

namespace {

// Characters that never separate two parts of a formula's text: a run of them lies
// within one reference, number, name, function name, string or error value.
bool joins(char ch) {
  const auto u = static_cast<unsigned char>(ch);
  return u >= 0x80 || std::isalnum(u) || ch == '_' || ch == '.' || ch == '$' || ch == '!';
}

bool ends_with(std::string_view text, std::string_view end, bool match_case) {
  if (text.size() < end.size()) return false;
  text.remove_prefix(text.size() - end.size());
  if (match_case) return text == end;
  return std::equal(text.begin(), text.end(), end.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// `ref` as parsed at `from`, as parsing the same text at `to` gives it: absolute parts
// stay, relative ones keep naming the same cells.
RefSpec rebased(RefSpec ref, CellPos from, CellPos to) {
  auto move = [](Coord& c, std::int32_t by) {
    if (!c.abs) c.v += by;
  };
  const std::int32_t rows = from.row - to.row, cols = from.col - to.col;
  if (ref.kind != RefKind::Cols) {
    move(ref.row1, rows);
    if (ref.kind != RefKind::Cell) move(ref.row2, rows);
  }
  if (ref.kind != RefKind::Rows) {
    move(ref.col1, cols);
    if (ref.kind != RefKind::Cell) move(ref.col2, cols);
  }
  return ref;
}

}  // namespace

struct RefTextReplace::Memo {
  std::unordered_map<SheetId, Prefix> prefixes;
  struct Parsed {
    CellPos origin;
    std::optional<RefSpec> ref;  // nullopt: the text is not one reference
  };
  std::unordered_map<std::string, Parsed> parsed;
  std::size_t bang = std::string::npos;  // where `what` has its only '!'
};

RefTextReplace::RefTextReplace(std::string_view what, std::string_view replacement, bool match_case,
                               const SheetNames& names)
    : what_(what),
      replacement_(replacement),
      match_case_(match_case),
      names_(names),
      memo_(std::make_unique<Memo>()) {
  // Numbers, function names and booleans never hold '$' or '!'.
  usable_ = !what_.empty() && std::all_of(what_.begin(), what_.end(), joins) &&
            what_.find_first_of("$!") != std::string::npos;
  if (std::count(what_.begin(), what_.end(), '!') == 1) memo_->bang = what_.find('!');
}

RefTextReplace::~RefTextReplace() = default;

RefTextReplace::Result RefTextReplace::apply(const Formula& f, CellPos origin) {
  // An array formula's cell prints as an ordinary formula: the text path decides.
  if (!usable_ || f.array.rows > 0) return {};
  auto replaced = [&](const std::string& text) {
    if (match_case_ && text.find(what_) == std::string::npos) return std::optional<std::string>();
    return cell_text::replace_text(text, what_, replacement_, false, match_case_);
  };
  const bool has_bang = what_.find('!') != std::string::npos;
  std::shared_ptr<Formula> out;
  // The nodes the text is printed from: those reachable from the root.
  std::vector<std::int32_t> pending{f.root};
  while (!pending.empty()) {
    const auto i = static_cast<std::size_t>(pending.back());
    pending.pop_back();
    const Node& n = f.nodes[i];
    pending.insert(pending.end(), n.kids.begin(), n.kids.end());
    switch (n.kind) {
      case NodeKind::Number:
      case NodeKind::Bool:
      case NodeKind::Missing:
      case NodeKind::Unary:
      case NodeKind::Percent:
      case NodeKind::Paren:
      case NodeKind::Array:
      case NodeKind::Call:  // function names hold neither '$' nor '!'
        break;
      case NodeKind::Binary:
        // "A1:B2" of two references may read back as one area.
        if (n.op == Op::Range) return {};
        break;
      case NodeKind::String:
      case NodeKind::Name:
        if (replaced(n.text)) return {};
        break;
      case NodeKind::Error:
        if (replaced(std::string(error_text(n.error)))) return {};
        break;
      case NodeKind::Verbatim:
      case NodeKind::TableRef:
      case NodeKind::ExtRef:
      case NodeKind::ExtName:
        return {};
      case NodeKind::Ref: {
        if (n.ref.sheet2 != kNoSheet) return {};
        const bool on_sheet = ref_rect(n.ref, origin).has_value();
        std::optional<std::string> changed;
        if (!on_sheet || n.ref.sheet == kNoSheet) {
          // Without a sheet the text holds no '!' ("#REF!" aside).
          if (on_sheet && has_bang) break;
          changed = replaced(ref_to_a1(n.ref, origin, names_));
        } else {
          const Prefix& p = prefix(n.ref.sheet, origin);
          // The cells' part holds no '!': a match takes in the prefix's or lies there.
          if (has_bang && !p.may_match) break;
          RefSpec cells = n.ref;
          cells.sheet = kNoSheet;
          if (p.may_match) {
            changed = replaced(p.text + ref_to_a1(cells, origin, names_));
          } else if (auto part = replaced(ref_to_a1(cells, origin, names_))) {
            changed = p.text + *part;
          }
        }
        if (!changed) break;
        const auto got = parse_ref(*changed, origin);
        if (!got) return {};  // the text path parses it, or reports it broken
        if (!out) out = std::make_shared<Formula>(f);
        out->nodes[i].ref = *got;
        break;
      }
    }
  }
  if (!out) return {Outcome::NoMatch, nullptr};
  return {Outcome::Replaced, std::move(out)};
}

const RefTextReplace::Prefix& RefTextReplace::prefix(SheetId sheet, CellPos origin) {
  auto [it, fresh] = memo_->prefixes.try_emplace(sheet);
  if (!fresh) return it->second;
  RefSpec corner;
  corner.sheet = sheet;
  corner.row1 = corner.col1 = Coord{1, true};
  std::string text = ref_to_a1(corner, origin, names_);  // "Sheet!$A$1"
  text.resize(text.rfind('!') + 1);
  // The prefix ends in '!' and a match in the cells' part holds none, so one taking in
  // the prefix either lies in it or runs on from its end through what's '!'.
  const std::string_view before_bang = memo_->bang == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(what_).substr(0, memo_->bang + 1);
  const bool may_match = cell_text::replace_text(text, what_, what_, false, match_case_) ||
                         (!before_bang.empty() && ends_with(text, before_bang, match_case_)) ||
                         (memo_->bang == std::string::npos && what_.find('!') != std::string::npos);
  it->second = {std::move(text), may_match};
  return it->second;
}

std::optional<RefSpec> RefTextReplace::parse_ref(const std::string& text, CellPos origin) {
  // The same text names the same cells from every cell: parsed once, moved for the rest.
  auto found = memo_->parsed.find(text);
  if (found != memo_->parsed.end()) {
    const Memo::Parsed& p = found->second;
    if (!p.ref) return std::nullopt;
    return rebased(*p.ref, p.origin, origin);
  }
  std::optional<RefSpec> ref;
  try {
    const FormulaPtr alone = parse_a1("=" + text, origin, names_);
    const Node& got = alone->nodes[static_cast<std::size_t>(alone->root)];
    if (alone->nodes.size() == 1 && got.kind == NodeKind::Ref && got.ref.sheet2 == kNoSheet)
      ref = got.ref;
  } catch (const Error&) {
  }
  memo_->parsed.emplace(text, Memo::Parsed{origin, ref});
  return ref;
}

}  // namespace engine::formula
