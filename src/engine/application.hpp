#pragma once
// The spreadsheet application: its workbooks, settings, menus, random source and
// the formula recalculation that keeps every formula value current.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/command_bar.hpp"
#include "engine/workbook.hpp"

namespace engine {

struct Clipboard {
  SheetId sheet = kNoSheet;
  Rect rect;
  bool cut = false;
};

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // --- settings ----------------------------------------------------------------
  bool screen_updating = true;
  bool display_alerts = true;
  int sheets_in_new_workbook = 3;
  std::string caption = "Microsoft Excel";
  std::string version = "11.0";
  int build = 8169;
  static double inches_to_points(double inches) { return inches * 72.0; }

  // --- workbooks -------------------------------------------------------------------
  Workbook& add_workbook();  // sheets_in_new_workbook sheets; becomes active
  // Takes a workbook built elsewhere (a file reader) and makes it active.
  Workbook& adopt_workbook(std::unique_ptr<Workbook> wb);
  void close_workbook(Workbook& wb);
  // Closes `wb` as close_workbook does but hands it over, detached (Workbook::detach),
  // to be written and freed elsewhere.
  std::unique_ptr<Workbook> release_workbook(Workbook& wb);
  // For a process about to end, every file written and closed: the open workbooks and
  // the computing state are left to the operating system instead of being freed piece
  // by piece (except in builds with a leak checker, which must see everything freed).
  // The application is empty afterwards.
  void leave_to_exit();
  std::size_t workbook_count() const { return workbooks_.size(); }
  Workbook& workbook(std::size_t index) const { return *workbooks_.at(index); }
  Workbook* active_workbook() const { return active_; }
  void activate(Workbook& wb) { active_ = &wb; }

  // --- copy and paste --------------------------------------------------------------
  std::optional<Clipboard> clipboard;  // the copy marquee ("CutCopyMode")
  void copy(const Sheet& s, const Rect& r);
  void cut(const Sheet& s, const Rect& r);
  // Pastes the clipboard at `at` of `dest`. After a cut the source is cleared and the
  // clipboard emptied.
  void paste(Sheet& dest, CellPos at, PasteKind kind = PasteKind::All);
  // Cut cells inserted before `at` (whole columns or rows), shifting the rest.
  void insert_cut_columns(Sheet& dest, std::int32_t before_col);

  // --- menus -----------------------------------------------------------------------
  CommandBar& menu_bar() { return *menu_bar_; }
  CommandBar* command_bar(std::string_view name);
  // Drops temporary controls, as the application does when it ends.
  void remove_temporary_controls();

  // --- random source ---------------------------------------------------------------
  // Unseeded, the source starts from the operating system's entropy, so every run
  // draws a new order; a seed makes a run repeatable.
  void seed(std::uint64_t s) {
    seed_ = s;
    rng_.seed(s);
  }
  std::uint64_t seed_used() const { return seed_; }
  double random();  // uniform in [0, 1)
  std::uint64_t random_draws() const { return draws_; }

  // --- formulas (engine internals) -------------------------------------------------
  Sheet* sheet_by_id(SheetId id) const;
  SheetId register_sheet(Sheet& s);
  void unregister_sheet(SheetId id);
  std::uint64_t generation() const { return generation_; }
  void touch();  // any change of any cell: formula results must be recomputed
  Value formula_value(const Sheet& s, std::int32_t row, std::int32_t col);

  struct Recalc;
  struct RecalcDeleter {
    void operator()(Recalc* r) const;
  };

 private:
  // Out of the list of workbooks, the clipboard and the active workbook.
  std::unique_ptr<Workbook> take_workbook(Workbook& wb);

  std::vector<std::unique_ptr<Workbook>> workbooks_;
  Workbook* active_ = nullptr;
  std::unique_ptr<CommandBar> menu_bar_;
  std::vector<std::unique_ptr<CommandBar>> bars_;
  std::uint64_t seed_ = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  std::mt19937_64 rng_{seed_};
  std::uint64_t draws_ = 0;
  std::unordered_map<SheetId, Sheet*> sheet_ids_;
  std::uint64_t generation_ = 1;
  std::unique_ptr<Recalc, RecalcDeleter> recalc_;
  static std::unique_ptr<Recalc, RecalcDeleter> make_recalc(Application& app);
};

}  // namespace engine
