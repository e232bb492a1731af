#pragma once
// The class grade sorting: every subject column of every class sheet sorted on its
// own, highest first, and cut to the class's counted number (settings column D), so
// that the analyses count only the best scores of each class.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace prepare {

class clsGradeSort {
 public:
  void GradeSort();
};

// The score area (rows 2 down to the last student, subject columns) of every class
// sheet as it stands, so a run that sorts the class sheets for its statistics can put
// them back afterwards. The areas are copied whole (values, formulas, formats,
// comments) into a working sheet that restore() empties back and deletes.
class ClassScoreSnapshot {
 public:
  // Takes the score area of every class of the class list that has a sheet.
  static ClassScoreSnapshot take(host::Application& app);
  // Pastes every kept area back as it was and deletes the working sheet.
  void restore(host::Application& app) const;

 private:
  struct Area {
    std::string sheet;
    host::Rect rect;           // on the class sheet
    std::int32_t kept_column;  // where its first column stands on the working sheet
  };
  std::vector<Area> areas_;
};

// Rows of a class sheet without a name are no students: their scores stay out of the
// statistics. True when some class sheet holds scores on such a row.
bool has_nameless_scores(host::Application& app);
// Clears the scores of those rows (the grade sorting does so before it sorts).
void clear_nameless_scores(host::Application& app);

// For an analysis on the class sheets as they stand: while it lives, the scores of
// rows without a name are cleared, and put back whole afterwards (also on failure).
class NamelessScoresLeftOut {
 public:
  explicit NamelessScoresLeftOut(host::Application& app);
  ~NamelessScoresLeftOut();
  NamelessScoresLeftOut(const NamelessScoresLeftOut&) = delete;
  NamelessScoresLeftOut& operator=(const NamelessScoresLeftOut&) = delete;

 private:
  host::Application& app_;
  std::optional<ClassScoreSnapshot> kept_;
};

// The working sheet that holds the kept score areas while the class sheets are sorted.
inline constexpr const char* kKeptScoresSheet = "gradesort";

}  // namespace prepare
