#include "report_util/column_layout.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cell_text/number_text.hpp"

namespace report_util {

namespace {

// Printed size of one width unit (the default font's digit) in points.
constexpr double kPointsPerUnit = 5.25;
// Advance of a Latin character as a fraction of the font size: the sans fallback a
// CJK font gets for Latin text draws digits at 0.64 em; CJK characters are one em.
constexpr double kNarrowEm = 0.64;
constexpr double kWideEm = 1.0;
constexpr double kBoldFactor = 1.1;
constexpr double kPaddingUnits = 1.0;
constexpr double kLineSpacing = 1.3;
// Cells read at a time when looking at the numbers of a large area.
constexpr std::size_t kBandCells = 1 << 16;

bool is_general(const std::string& format) {
  return format.empty() || format == "General";
}

// Counts narrow and wide characters of UTF-8 text: a lead byte of three or more bytes
// (CJK and full-width forms) is wide.
std::pair<int, int> narrow_and_wide(const std::string& text) {
  int narrow = 0, wide = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0xE0)
      ++wide;
    else
      ++narrow;
  }
  return {narrow, wide};
}

// Decimals the General form of `x` shows.
int decimals_of(double x) {
  // A whole number shows no decimals (in full or in E form): skip the text.
  if (x == std::trunc(x)) return 0;
  // Reports show the same averages class after class: each number's decimals are worked
  // out once. Kept within bounds; each thread keeps its own.
  thread_local std::unordered_map<std::uint64_t, int> known;
  if (known.size() > (std::size_t{1} << 16)) known.clear();
  auto [it, fresh] = known.try_emplace(std::bit_cast<std::uint64_t>(x), 0);
  if (!fresh) return it->second;
  const std::string shown = cell_text::format_general(x);
  const std::size_t dot = shown.find('.');
  if (shown.find_first_of("Ee") == std::string::npos && dot != std::string::npos)
    it->second = static_cast<int>(shown.size() - dot - 1);
  return it->second;
}

std::string fixed_format(int decimals) {
  return decimals <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

}  // namespace

double needed_width(const std::string& shown, const host::Font& font) {
  const auto [narrow, wide] = narrow_and_wide(shown);
  const double size = font.size > 0 ? font.size : 11;
  const double points =
      (narrow * kNarrowEm + wide * kWideEm) * size * (font.bold ? kBoldFactor : 1.0);
  return points / kPointsPerUnit + kPaddingUnits;
}

void fit_columns(host::Sheet& sheet, const host::Rect& area, double max_width) {
  const host::Grid values = sheet.values(area);
  for (std::int32_t c = area.left; c <= area.right; ++c) {
    const double width = sheet.column_width(c);
    double widest = width;
    struct Long {
      std::int32_t row;
      double need;
      double size;
    };
    std::vector<Long> too_long;
    for (std::int32_t r = area.top; r <= area.bottom; ++r) {
      const host::Value& v = values.at(r - area.top, c - area.left);
      if (v.is_empty()) continue;
      const host::CellFormat f = sheet.format(r, c);
      if (f.wrap || f.horizontal == host::HAlign::CenterAcrossSelection) continue;
      // Only a number's text depends on its format.
      const double need = needed_width(v.is_text() ? v.text() : sheet.text(r, c), f.font);
      widest = std::max(widest, need);
      if (need > max_width) too_long.push_back({r, need, f.font.size});
    }
    if (widest <= width) continue;
    sheet.set_column_width(c, std::min(std::ceil(widest * 4) / 4, max_width));
    if (too_long.empty()) continue;
    host::AlignmentChange wrap;
    wrap.wrap = true;
    wrap.shrink_to_fit = false;
    for (const Long& cell : too_long) {
      sheet.set_alignment(host::Rect::cell(cell.row, c), wrap);
      const double lines = std::ceil((cell.need - kPaddingUnits) / (max_width - kPaddingUnits));
      const double height = lines * cell.size * kLineSpacing + 3;
      if (sheet.row_height(cell.row) < height)
        sheet.set_row_height(cell.row, std::min(409.0, std::ceil(height * 4) / 4));
    }
  }
}

void uniform_decimals(host::Sheet& sheet, const host::Rect& area, int max_decimals) {
  // A column's numbers as runs of consecutive rows, with the decimals they show.
  struct Column {
    std::int32_t col;
    int decimals = 0;
    std::string format;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  };
  std::vector<Column> all;
  for (std::int32_t c = area.left; c <= area.right; ++c) all.push_back({c, 0, {}, {}});
  // Scores repeat: each distinct number's decimals are worked out once.
  std::unordered_map<std::uint64_t, int> decimals_seen;
  auto decimals = [&](double x) {
    if (x == std::trunc(x)) return 0;
    auto [at, fresh] = decimals_seen.try_emplace(std::bit_cast<std::uint64_t>(x), 0);
    if (fresh) at->second = decimals_of(x);
    return at->second;
  };
  // Read a band of rows at a time, row by row: a tall area never needs one buffer of
  // every cell, and each band is walked in the order it is stored.
  const auto width = static_cast<std::size_t>(area.col_count());
  const std::int32_t band = std::max<std::int32_t>(
      1, static_cast<std::int32_t>(kBandCells / std::max<std::size_t>(width, 1)));
  for (std::int32_t top = area.top; top <= area.bottom; top += band) {
    const std::int32_t bottom = std::min(area.bottom, top + band - 1);
    const std::vector<std::optional<double>> numbers =
        sheet.numbers({top, area.left, bottom, area.right});
    for (std::int32_t r = top; r <= bottom; ++r) {
      const std::optional<double>* row = &numbers[static_cast<std::size_t>(r - top) * width];
      for (std::size_t i = 0; i < width; ++i) {
        if (!row[i]) continue;
        Column& column = all[i];
        if (!column.runs.empty() && column.runs.back().second == r - 1)
          column.runs.back().second = r;
        else
          column.runs.emplace_back(r, r);
        // Once at the most the column may show, no number can raise it further.
        if (column.decimals < max_decimals)
          column.decimals = std::max(column.decimals, std::min(max_decimals, decimals(*row[i])));
      }
    }
  }
  // One look per column (a host may answer each cell slowly): a column of
  // percentages keeps its own format.
  std::vector<Column> columns;
  for (Column& column : all) {
    if (column.runs.empty() ||
        !is_general(sheet.format(column.runs.front().first, column.col).number_format))
      continue;
    column.format = fixed_format(column.decimals);
    columns.push_back(std::move(column));
  }
  // A run of rows takes its format together with the same run of the neighbouring
  // columns of that format: rows of numbers split by rows of text (as slips are) cost
  // about one call per row, not one per cell, even where a few cells are missing.
  std::vector<std::vector<bool>> done(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) done[i].resize(columns[i].runs.size());
  // Whether column i + 1 stands next to column i and takes the same format.
  std::vector<bool> joins_next(columns.size(), false);
  for (std::size_t i = 0; i + 1 < columns.size(); ++i)
    joins_next[i] =
        columns[i + 1].col == columns[i].col + 1 && columns[i + 1].format == columns[i].format;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Runs of column i are taken in order, so the matching runs of its neighbours are
    // found by walking each neighbour's runs forward once (slips have a run a student).
    std::vector<std::size_t> cursor(columns.size(), 0);
    for (std::size_t k = 0; k < columns[i].runs.size(); ++k) {
      if (done[i][k]) continue;
      const auto run = columns[i].runs[k];
      std::size_t j = i;
      while (joins_next[j]) {
        const auto& runs = columns[j + 1].runs;  // ascending
        std::size_t& at = cursor[j + 1];
        while (at < runs.size() && runs[at] < run) ++at;
        if (at == runs.size() || runs[at] != run) break;
        done[++j][at] = true;
      }
      sheet.set_number_format({run.first, columns[i].col, run.second, columns[j].col},
                              columns[i].format);
    }
  }
}

}  // namespace report_util
