// References the workbook keeps as text outside cells and rules: defined names and
// links' places in the workbook. They are read as formulas, adjusted as cells'
// formulas are and printed back; text the engine cannot read stays as it is.
#include <algorithm>

#include "engine/application.hpp"
#include "engine/workbook.hpp"

namespace engine {

namespace {

// References of a name are absolute in practice; relative ones are taken from A1 and
// stay as they are.
constexpr CellPos kNameOrigin{1, 1};

formula::FormulaPtr parse_reference(const std::string& text, const formula::SheetNames& names) {
  if (text.empty()) return nullptr;
  try {
    return formula::parse_a1("=" + text, kNameOrigin, names);
  } catch (const Error&) {
    return nullptr;
  }
}

std::string print_reference(const formula::Formula& f, const formula::SheetNames& names) {
  return formula::to_a1(f, kNameOrigin, names).substr(1);
}

// A kept reference: its text and the sheet an unqualified reference in it means.
struct KeptReference {
  std::string* text;
  SheetId home;
  bool is_link;  // a link whose cells are deleted keeps leading where it did
};

std::vector<KeptReference> kept_references(Workbook& wb) {
  std::vector<KeptReference> out;
  for (DefinedName& n : wb.defined_names) out.push_back({&n.refers_to, n.sheet, false});
  for (ChartSheet& c : wb.chart_sheets)
    for (DefinedName& n : c.names) out.push_back({&n.refers_to, kNoSheet, false});
  for (Sheet* s : wb.sheets())
    for (Hyperlink& h : s->hyperlinks)
      if (h.target.empty() && !h.location.empty()) out.push_back({&h.location, s->id(), true});
  return out;
}

template <class Change>
void adjust_each(Workbook& wb, const Change& change) {
  const auto names = wb.sheet_names();
  for (const KeptReference& r : kept_references(wb)) {
    auto f = parse_reference(*r.text, names);
    if (!f) continue;
    auto g = change(*f, r.home);
    if (!g) continue;
    std::string printed = print_reference(*g, names);
    if (r.is_link && printed.find("#REF!") != std::string::npos) continue;
    *r.text = std::move(printed);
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
  if (edit.kind == formula::Edit::Kind::DeleteSheet)
    std::erase_if(defined_names, [&](const DefinedName& n) { return n.sheet == edit.sheet; });
  adjust_each(*this, [&](const formula::Formula& f, SheetId home) {
    return formula::adjust(f, home, kNameOrigin, kNameOrigin, edit);
  });
}

void Workbook::adjust_names(const formula::RowBatch& batch) {
  adjust_each(*this, [&](const formula::Formula& f, SheetId home) {
    return formula::adjust(f, home, kNameOrigin, kNameOrigin, batch);
  });
}

void Workbook::rename_in_names(const Sheet& s, const std::function<void()>& rename) {
  // Read under the old name, printed under the new; those not naming the sheet keep
  // their text as it is.
  std::vector<std::pair<std::string*, formula::FormulaPtr>> naming;
  auto names = sheet_names();
  for (const KeptReference& r : kept_references(*this)) {
    auto f = parse_reference(*r.text, names);
    if (f && formula::names_sheet(*f, s.id())) naming.emplace_back(r.text, std::move(f));
  }
  rename();
  names = sheet_names();
  for (auto& [text, f] : naming) *text = print_reference(*f, names);
}

void Workbook::copy_local_names(const Sheet& source, const Sheet& copy) {
  const auto from = source.workbook().sheet_names();
  const auto to = sheet_names();
  std::vector<DefinedName> copied;
  for (const DefinedName& n : source.workbook().defined_names) {
    if (n.sheet != source.id()) continue;
    DefinedName c = n;
    c.sheet = copy.id();
    if (auto f = parse_reference(n.refers_to, from)) {
      auto g = formula::retarget_sheet(*f, source.id(), copy.id());
      c.refers_to = print_reference(g ? *g : *f, to);
    }
    copied.push_back(std::move(c));
  }
  for (DefinedName& c : copied) defined_names.push_back(std::move(c));
}

}  // namespace engine
