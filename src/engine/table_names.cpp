// Table and column names kept in step with the formulas that use them: a heading cell
// changed renames its column everywhere, and a sheet copy's formulas name the copy's
// tables.
#include <map>

#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/table.hpp"
#include "engine/workbook.hpp"

namespace engine {

namespace {

// A calculated column's formula text (without '='), renamed like the cells' formulas.
void rename_in_text(Workbook& wb, std::string& text, const Table& t, const std::string& old_name,
                    const std::string& new_name,
                    const std::vector<std::pair<std::string, std::string>>& columns) {
  if (text.empty()) return;
  const CellPos origin{t.ref.top + t.header_rows, t.ref.left};
  try {
    const formula::SheetNames names = wb.sheet_names();
    auto f = formula::parse_a1("=" + text, origin, names);
    if (auto renamed = formula::rename_table_refs(*f, true, old_name, new_name, columns))
      text = formula::to_a1(*renamed, origin, names).substr(1);
  } catch (const Error&) {
    // Text the engine cannot read stays as the file wrote it.
  }
}

}  // namespace

void rename_table_references(Workbook& wb, const Sheet* only, SheetId home, const Rect& ref,
                             const std::string& old_name, const std::string& new_name,
                             const std::vector<std::pair<std::string, std::string>>& columns) {
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    Sheet& s = wb.sheet(i);
    if (only && only != &s) continue;
    for (Table& t : s.tables) {
      if (s.id() != home || t.ref != ref) continue;
      for (TableColumn& c : t.columns)
        rename_in_text(wb, c.calculated_formula, t, old_name, new_name, columns);
    }
    Sheet::Impl& im = s.impl();
    if (im.formula_count == 0) continue;
    // Cells filled down share one formula: each is renamed once (per place inside or
    // outside the table, which decides for references without a table name).
    std::map<std::pair<const formula::Formula*, bool>, formula::FormulaPtr> done;
    for (std::size_t r = 0; r < im.rows.size(); ++r) {
      for (CellEntry& e : im.rows[r].cells) {
        if (e.kind != CellKind::Formula) continue;
        FormulaSlot& slot = im.slots[e.data.id];
        const bool inside =
            s.id() == home && ref.contains(static_cast<std::int32_t>(r + 1), e.col());
        auto key = std::pair{slot.formula.get(), inside};
        auto it = done.find(key);
        if (it == done.end())
          it = done.emplace(key, formula::rename_table_refs(*slot.formula, inside, old_name,
                                                            new_name, columns))
                   .first;
        if (it->second) slot.formula = it->second;
      }
    }
  }
}

void sync_table_headers(Sheet& s) {
  for (Table& t : s.tables) {
    if (t.header_rows == 0) continue;
    const std::vector<std::string> names = table_column_names(s, t);
    std::vector<std::pair<std::string, std::string>> renames;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (names[k] == t.columns[k].name) continue;
      renames.emplace_back(t.columns[k].name, names[k]);
      t.columns[k].name = names[k];
    }
    if (renames.empty()) continue;
    rename_table_references(s.workbook(), nullptr, s.id(), t.ref, t.display_name, "", renames);
  }
}

}  // namespace engine
