#pragma once
// A workbook: ordered sheets, the active and selected sheets, its file and saved state.

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/defined_name.hpp"
#include "engine/formula/formula.hpp"
#include "engine/sheet.hpp"

namespace engine {

class Application;

// Sheet names: 1 to 31 characters, none of : \ / ? * [ ], unique ignoring case.
// Returns the reason a name is refused, or an empty text when it is fine.
std::string sheet_name_problem(std::string_view name);
// Names (of sheets, defined names) equal ignoring ASCII case.
bool same_sheet_name(std::string_view a, std::string_view b);

class Workbook {
 public:
  Workbook(Application& app, std::string name);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  Application& app() const { return *app_; }
  // Taken out of its application (Application::release_workbook) to be written on
  // another thread: its sheets leave the application's register, and the names of
  // sheets its formulas name are kept as they stand. Only what reads the workbook
  // itself may follow: nothing that reaches the application (formula values).
  void detach(std::unordered_map<SheetId, std::string> sheet_names);
  bool detached() const { return app_ == nullptr; }
  // The file name without folder ("学生成绩.xlsx"), and the folder ("" until saved).
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  std::string full_name() const;
  void set_file(const std::string& full_path);  // after a load or save

  bool saved = true;
  // While a file is read into it (on several threads, one sheet each), cell edits
  // neither mark it unsaved nor touch the application; the reader settles both after.
  bool loading = false;

  std::size_t sheet_count() const { return sheets_.size(); }
  Sheet& sheet(std::size_t index) const { return *sheets_.at(index); }  // 0-based
  Sheet* find_sheet(std::string_view name) const;                       // ignoring case
  Sheet& sheet_named(std::string_view name) const;                      // throws Error
  Sheet* find_sheet_id(SheetId id) const;
  std::size_t index_of(const Sheet& s) const;
  std::vector<Sheet*> sheets() const;

  Sheet& active_sheet() const;
  void activate(Sheet& s);  // also makes it the only selected sheet
  std::vector<Sheet*> selected_sheets() const;
  void select_sheets(const std::vector<Sheet*>& sheets);

  // A new sheet with the next free "SheetN" name, before `before` (or at the end).
  Sheet& add_sheet(Sheet* before = nullptr, std::string name = "");
  Sheet& add_sheet_after(Sheet& after, std::string name = "");
  // A copy of `source` (of any workbook of the application) placed before `before`,
  // named "<name> (2)" ("(3)", ...); it becomes active.
  Sheet& copy_sheet(const Sheet& source, Sheet* before);
  void delete_sheet(Sheet& s);  // refuses to delete the last visible sheet
  void rename_sheet(Sheet& s, std::string_view new_name);
  void move_sheet(Sheet& s, std::size_t new_index);

  formula::SheetNames sheet_names() const;
  // Formula cells in all sheets (structural edits skip formula work when there are none).
  std::size_t formula_cells() const;
  // The functions formulas here call that the engine does not have (sorted, once
  // each): their cells keep the results the file stored.
  std::vector<std::string> uncomputed_functions() const;
  // True when any sheet has data validation or conditional formats.
  bool has_rules() const;
  // Applies a structural edit to every formula of the workbook.
  void adjust_all(const formula::Edit& edit);
  void adjust_all(const formula::RowBatch& batch);
  // Moves what is carried under a structural edit: the edited sheet's anchors and
  // pivot tables, every chart's references, the pivot caches' sources.
  void shift_drawings(const formula::Edit& edit);
  // The same for edits made one after another; sheets with nothing carried are passed
  // by once.
  void shift_drawings(std::span<const formula::Edit> edits);

  // Defined names as the file states them, in its order; their references follow
  // structural edits and sheet renames, sheet-local ones go and come with their sheet.
  std::vector<DefinedName> defined_names;
  // The name `name` (ignoring case) as seen from `sheet`: its local one, else the
  // workbook's; nullptr when there is none.
  const DefinedName* find_name(std::string_view name, SheetId sheet) const;
  // Chart sheets of the file, kept beside the worksheets.
  std::vector<ChartSheet> chart_sheets;
  WorkbookParts carried_parts;
  std::vector<PivotCache> pivot_caches;
  std::vector<SlicerCache> slicer_caches;
  // Dates count from 1904-01-01 rather than 1900-01-00 (as files from old Macs do).
  bool date1904 = false;
  // Holds formulas kept as their file wrote them (see formula::verbatim).
  bool verbatim_formulas = false;
  // Workbook features met on opening that the engine does not keep.
  std::vector<std::string> unkept_features;
  // Damage the reader repaired on opening (as other programs repair it), told once.
  std::vector<std::string> repairs;

 private:
  std::string unique_copy_name(const std::string& base) const;
  // Defined names and links' places in the workbook under a structural edit, a
  // deleted sheet (its local names go) and a renamed sheet; a copied sheet's local
  // names are copied onto the copy.
  void adjust_names(const formula::Edit& edit);
  void adjust_names(const formula::RowBatch& batch);
  void rename_in_names(const Sheet& s, const std::function<void()>& rename);
  void copy_local_names(const Sheet& source, const Sheet& copy);

  Application* app_;
  std::unordered_map<SheetId, std::string> detached_names_;  // once detached
  std::string name_;
  std::string path_;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  Sheet* active_ = nullptr;
  std::vector<Sheet*> selected_;
  friend class Sheet;
};

}  // namespace engine
