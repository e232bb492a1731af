// Find and replace over formula text without printing and parsing whole formulas: a
// template's formulas are re-targeted by replacing a column letter in their references
// ("设置!F" to "设置!G", "C$" to "D$"), thousands at a time.

#include <algorithm>
#include <cctype>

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

}  // namespace

RefTextReplace::RefTextReplace(std::string_view what, std::string_view replacement, bool match_case,
                               const SheetNames& names)
    : what_(what), replacement_(replacement), match_case_(match_case), names_(names) {
  // Numbers, function names and booleans never hold '$' or '!'.
  usable_ = !what_.empty() && std::all_of(what_.begin(), what_.end(), joins) &&
            what_.find_first_of("$!") != std::string::npos;
}

std::string RefTextReplace::ref_text(const RefSpec& ref, CellPos origin) {
  if (ref.sheet == kNoSheet || !ref_rect(ref, origin)) return ref_to_a1(ref, origin, names_);
  auto it = std::find_if(prefixes_.begin(), prefixes_.end(),
                         [&](const auto& p) { return p.first == ref.sheet; });
  if (it == prefixes_.end()) {
    RefSpec named = ref;
    named.row1 = named.col1 = named.row2 = named.col2 = Coord{1, true};
    named.kind = RefKind::Cell;
    std::string text = ref_to_a1(named, origin, names_);  // "Sheet!$A$1"
    text.resize(text.rfind('!') + 1);
    prefixes_.emplace_back(ref.sheet, std::move(text));
    it = std::prev(prefixes_.end());
  }
  RefSpec own = ref;
  own.sheet = kNoSheet;
  return it->second + ref_to_a1(own, origin, names_);
}

RefTextReplace::Result RefTextReplace::apply(const Formula& f, CellPos origin) {
  // An array formula's cell prints as an ordinary formula: the text path decides.
  if (!usable_ || f.array.rows > 0) return {};
  auto found = [&](std::string_view text) {
    return cell_text::replace_text(std::string(text), what_, replacement_, false, match_case_);
  };
  std::shared_ptr<Formula> out;
  for (std::size_t i = 0; i < f.nodes.size(); ++i) {
    const Node& n = f.nodes[i];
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
        if (found(n.text)) return {};
        break;
      case NodeKind::Error:
        if (found(error_text(n.error))) return {};
        break;
      case NodeKind::Verbatim:
      case NodeKind::TableRef:
      case NodeKind::ExtRef:
      case NodeKind::ExtName:
        return {};
      case NodeKind::Ref: {
        if (n.ref.sheet2 != kNoSheet) return {};
        auto changed = found(ref_text(n.ref, origin));
        if (!changed) break;
        FormulaPtr alone;
        try {
          alone = parse_a1("=" + *changed, origin, names_);
        } catch (const Error&) {
          return {};  // the text path reports the broken formula
        }
        const Node& got = alone->nodes[static_cast<std::size_t>(alone->root)];
        if (alone->nodes.size() != 1 || got.kind != NodeKind::Ref || got.ref.sheet2 != kNoSheet)
          return {};
        if (!out) out = std::make_shared<Formula>(f);
        out->nodes[i].ref = got.ref;
        break;
      }
    }
  }
  if (!out) return {Outcome::NoMatch, nullptr};
  return {Outcome::Replaced, std::move(out)};
}

}  // namespace engine::formula
