// Opening formula-heavy workbooks: 2,000,000 and 4,000,000 formulas on sheets of
// 100,000 rows, ten formula columns beside three columns of numbers, written once by
// libxlsxwriter (in its constant-memory mode, so the writing hardly shows in the
// process's peak) the way a program writes them: each formula spelled out in A1 form.
// peak_rss_MB is the process's peak resident size after opening, so the sizes run
// from small to large, each in a process of its own (--benchmark_filter).

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>

#include "bench_school.hpp"
#include "engine/application.hpp"
#include "fileio/fileio.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100000;
constexpr int kFormulaColumns = 10;

// The formula of column `k` (0-based) in row `r`: fill-down shapes of the kind a grade
// workbook holds (totals, averages, ranks, lookups, conditions).
std::string formula_text(int k, int r) {
  const std::string row = std::to_string(r);
  switch (k) {
    case 0:
      return "SUM(A" + row + ":C" + row + ")";
    case 1:
      return "ROUND(AVERAGE(A" + row + ":C" + row + "),1)";
    case 2:
      return "RANK(D" + row + ",$D$1:$D$" + std::to_string(kRows) + ",0)";
    case 3:
      return "IF(A" + row + ">=60,\"及格\",\"不及格\")";
    case 4:
      return "A" + row + "*0.3+B" + row + "*0.3+C" + row + "*0.4";
    case 5:
      return "MAX(A" + row + ":C" + row + ")-MIN(A" + row + ":C" + row + ")";
    case 6:
      return "COUNTIF(A" + row + ":C" + row + ",\">=85\")";
    case 7:
      return "IF(D" + row + ">250,\"优\",IF(D" + row + ">180,\"良\",\"中\"))";
    case 8:
      return "D" + row + "/3";
    default:
      return "ABS(A" + row + "-B" + row + ")";
  }
}

fs::path formula_file(int formulas) {
  const fs::path file =
      fs::absolute("bench-data") / ("formulas_" + std::to_string(formulas) + ".xlsx");
  if (fs::exists(file)) return file;
  fs::create_directories(file.parent_path());
  const fs::path part = file.string() + ".part";
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(part.c_str(), &options);
  const int sheets = formulas / (kRows * kFormulaColumns);
  for (int s = 0; s < sheets; ++s) {
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    for (int r = 1; r <= kRows; ++r) {
      const auto row = static_cast<lxw_row_t>(r - 1);
      for (lxw_col_t c = 0; c < 3; ++c)
        worksheet_write_number(ws, row, c, (r * 7 + c * 13) % 101, nullptr);
      for (int k = 0; k < kFormulaColumns; ++k)
        worksheet_write_formula_num(ws, row, static_cast<lxw_col_t>(3 + k),
                                    formula_text(k, r).c_str(), nullptr, 0);
    }
  }
  if (workbook_close(book) != LXW_NO_ERROR) std::abort();
  fs::rename(part, file);
  return file;
}

void BM_OpenFormulas(benchmark::State& state) {
  const fs::path file = formula_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::Application app;
    auto book = fileio::read_xlsx(app, file.string());
    benchmark::DoNotOptimize(book.get());
    state.counters["peak_rss_MB"] = bench::peak_rss_mb();
  }
  state.counters["formulas"] = static_cast<double>(state.range(0));
  state.counters["bytes_per_formula"] =
      bench::peak_rss_mb() * 1048576.0 / static_cast<double>(state.range(0));
}

BENCHMARK(BM_OpenFormulas)
    ->Arg(2000000)
    ->Arg(4000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
