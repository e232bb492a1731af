// Defined names kept in step with the workbook: their references are formulas read
// from text, adjusted as cells' formulas are and printed back; text the engine cannot
// read stays as the file had it.
#include <algorithm>

#include "engine/application.hpp"
#include "engine/workbook.hpp"

namespace engine {

namespace {

// References of a name are absolute in practice; relative ones are taken from A1 and
// stay as they are.
constexpr CellPos kNameOrigin{1, 1};

formula::FormulaPtr parse_name(const DefinedName& n, const formula::SheetNames& names) {
  try {
    return formula::parse_a1("=" + n.refers_to, kNameOrigin, names);
  } catch (const Error&) {
    return nullptr;
  }
}

std::string print_name(const formula::Formula& f, const formula::SheetNames& names) {
  return formula::to_a1(f, kNameOrigin, names).substr(1);
}

template <class Change>
void adjust_each(std::vector<DefinedName>& defined, const formula::SheetNames& names,
                 const Change& change) {
  for (DefinedName& n : defined) {
    if (n.refers_to.empty()) continue;
    auto f = parse_name(n, names);
    if (!f) continue;
    if (auto g = change(*f, n.sheet)) n.refers_to = print_name(*g, names);
  }
}

}  // namespace

const DefinedName* Workbook::find_name(std::string_view name, SheetId sheet) const {
  const DefinedName* global = nullptr;
  for (const DefinedName& n : defined_names) {
    if (!same_sheet_name(n.name, name)) continue;
    if (n.sheet == sheet && sheet != kNoSheet) return &n;
    if (n.sheet == kNoSheet && !global) global = &n;
  }
  return global;
}

void Workbook::adjust_names(const formula::Edit& edit) {
  if (defined_names.empty()) return;
  if (edit.kind == formula::Edit::Kind::DeleteSheet)
    std::erase_if(defined_names, [&](const DefinedName& n) { return n.sheet == edit.sheet; });
  adjust_each(defined_names, sheet_names(), [&](const formula::Formula& f, SheetId home) {
    return formula::adjust(f, home, kNameOrigin, kNameOrigin, edit);
  });
}

void Workbook::adjust_names(const formula::RowBatch& batch) {
  if (defined_names.empty()) return;
  adjust_each(defined_names, sheet_names(), [&](const formula::Formula& f, SheetId home) {
    return formula::adjust(f, home, kNameOrigin, kNameOrigin, batch);
  });
}

void Workbook::rename_in_names(const Sheet& s, const std::function<void()>& rename) {
  // Read under the old name, printed under the new; names not naming the sheet keep
  // their text as it is.
  std::vector<std::pair<DefinedName*, formula::FormulaPtr>> naming;
  auto names = sheet_names();
  for (DefinedName& n : defined_names) {
    auto f = parse_name(n, names);
    if (f && formula::names_sheet(*f, s.id())) naming.emplace_back(&n, std::move(f));
  }
  rename();
  names = sheet_names();
  for (auto& [n, f] : naming) n->refers_to = print_name(*f, names);
}

void Workbook::copy_local_names(const Sheet& source, const Sheet& copy) {
  const auto from = source.workbook().sheet_names();
  const auto to = sheet_names();
  std::vector<DefinedName> copied;
  for (const DefinedName& n : source.workbook().defined_names) {
    if (n.sheet != source.id()) continue;
    DefinedName c = n;
    c.sheet = copy.id();
    if (auto f = parse_name(n, from)) {
      auto g = formula::retarget_sheet(*f, source.id(), copy.id());
      c.refers_to = print_name(g ? *g : *f, to);
    }
    copied.push_back(std::move(c));
  }
  for (DefinedName& c : copied) defined_names.push_back(std::move(c));
}

}  // namespace engine
