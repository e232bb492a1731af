#include "engine/verbatim_edits.hpp"

#include <algorithm>

#include "engine/formula/formula.hpp"
#include "engine/formula/text_util.hpp"
#include "engine/sheet.hpp"
#include "engine/sheet_impl.hpp"
#include "engine/workbook.hpp"

namespace engine {

namespace {

// Whether a formula of `s` kept as written lives on the edited sheet (its own cells
// move) or mentions the edited sheet's name (its references there may move).
bool holds_affected(const Sheet& s, bool here, const std::string& edited_name) {
  const Sheet::Impl& im = s.impl();
  for (const FormulaSlot& slot : im.slots) {
    if (!slot.formula || !formula::is_verbatim(*slot.formula)) continue;
    if (here) return true;
    std::string text = formula::fold_case(formula::to_a1(*slot.formula, {1, 1}, {}));
    if (text.find(edited_name) != std::string::npos) return true;
  }
  return false;
}

void note(Workbook& wb, const std::string& text) {
  auto& unkept = wb.unkept_features;
  if (std::find(unkept.begin(), unkept.end(), text) == unkept.end()) unkept.push_back(text);
}

// Cell ranges or formulas in an extension entry kept as written: `sqref` elements or
// attributes, formula elements.
bool holds_references(const std::string& ext) {
  return ext.find("sqref") != std::string::npos || ext.find(":f>") != std::string::npos ||
         ext.find("<f>") != std::string::npos;
}

// Extension entries and other elements kept as written name the edited sheet's cells
// the way they did (each of those elements names cells).
void note_edit_past_extensions(Workbook& wb, SheetId edited) {
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const Sheet& s = wb.sheet(i);
    if (s.id() != edited) continue;
    if (!s.carried_elements.empty() ||
        std::any_of(s.carried_extensions.begin(), s.carried_extensions.end(), holds_references))
      note(wb, "保留原样的内容（工作表“" + s.name() +
                       "”，插入或删除行列后其中的区域可能指向别的单元格）");
  }
}

}  // namespace

void note_verbatim_moved(const Sheet& s, const formula::Formula& f, CellPos from, CellPos to) {
  if (from == to || !formula::is_verbatim(f)) return;
  note(s.workbook(),
       "无法识别的公式（工作表“" + s.name() + "”，复制、填充或排序后可能指向别的单元格）");
}

void note_edit_past_verbatim(Workbook& wb, SheetId edited) {
  note_edit_past_extensions(wb, edited);
  if (!wb.verbatim_formulas) return;
  const Sheet* edited_sheet = nullptr;
  for (std::size_t i = 0; i < wb.sheet_count(); ++i)
    if (wb.sheet(i).id() == edited) edited_sheet = &wb.sheet(i);
  if (!edited_sheet) return;
  const std::string name = formula::fold_case(edited_sheet->name());
  for (std::size_t i = 0; i < wb.sheet_count(); ++i) {
    const Sheet& s = wb.sheet(i);
    if (!holds_affected(s, s.id() == edited, name)) continue;
    note(wb, "无法识别的公式（工作表“" + s.name() + "”，插入或删除行列后可能指向别的单元格）");
  }
}

}  // namespace engine
