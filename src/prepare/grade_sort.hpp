#pragma once
// The class grade sorting: every subject column of every class sheet sorted on its
// own, highest first, and cut to the class's counted number (settings column D), so
// that the analyses count only the best scores of each class.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace prepare {

class clsGradeSort {
 public:
  void GradeSort();
};

// The score area (rows 2..100, subject columns) of every class sheet as it stands, so a
// run that sorts the class sheets for its statistics can put them back afterwards.
class ClassScoreSnapshot {
 public:
  // Takes the score area of every class of the class list that has a sheet.
  static ClassScoreSnapshot take(host::Application& app);
  // Writes every kept area back, values and formulas as they were.
  void restore(host::Application& app) const;

 private:
  struct Area {
    std::string sheet;
    host::Rect rect;
    host::Grid values;
    std::vector<std::pair<host::Rect, std::string>> formulas;  // R1C1, per cell
  };
  std::vector<Area> areas_;
};

}  // namespace prepare
