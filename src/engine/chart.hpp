#pragma once
// A native column chart drawn over a sheet: its series read rectangles of that same
// sheet.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/address.hpp"

namespace engine {

struct ChartSeries {
  std::string name;
  Rect categories;
  Rect values;
  std::int32_t reference_point = -1;  // 0-based point drawn apart; -1 for none
  std::string reference_label;
};

struct Chart {
  std::string title, category_axis_title, value_axis_title;
  std::vector<ChartSeries> series;
  CellPos anchor{1, 1};              // the cell under the top-left corner
  double width = 480, height = 288;  // points
  bool data_labels = false;
  bool legend = false;
  bool upright_labels = false;  // point and category labels turned a quarter
};

}  // namespace engine
