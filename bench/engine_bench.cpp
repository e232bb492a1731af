// Engine benchmarks: bulk cells, sorting, filled formulas, batch row deletion.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include "engine/application.hpp"

namespace {

using engine::Value;

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_MillionNumericCells(benchmark::State& state) {
  for (auto _ : state) {
    engine::Application app;
    app.sheets_in_new_workbook = 1;
    engine::Sheet& s = app.add_workbook().sheet(0);
    long before = peak_rss_kb();
    const int rows = 50000, cols = 20;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) s.set_value(r, c, Value(r * 0.5 + c));
    double sum = 0;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) sum += s.value(r, c).number();
    benchmark::DoNotOptimize(sum);
    state.counters["bytes_per_cell"] = double(peak_rss_kb() - before) * 1024.0 / (rows * cols);
  }
}
BENCHMARK(BM_MillionNumericCells)->Unit(benchmark::kMillisecond)->Iterations(1);

const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭"};
const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明"};

void BM_SortChineseThenNumber(benchmark::State& state) {
  const int rows = 100000, cols = 20;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Application app;
    app.sheets_in_new_workbook = 1;
    engine::Sheet& s = app.add_workbook().sheet(0);
    std::mt19937 rng(7);
    for (int r = 1; r <= rows; ++r) {
      s.set_value(r, 1, Value(std::string(kSurnames[rng() % 16]) + kGiven[rng() % 16] + kGiven[rng() % 16]));
      for (int c = 2; c <= cols; ++c) s.set_value(r, c, Value(double(rng() % 150)));
    }
    state.ResumeTiming();
    engine::SortSpec spec{{{1, engine::SortOrder::Ascending}, {2, engine::SortOrder::Descending}}};
    s.sort({1, 1, rows, cols}, spec);
  }
}
BENCHMARK(BM_SortChineseThenNumber)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FillDownSumAndRank(benchmark::State& state) {
  const int rows = 100000;
  for (auto _ : state) {
    engine::Application app;
    app.sheets_in_new_workbook = 1;
    engine::Sheet& s = app.add_workbook().sheet(0);
    for (int r = 3; r < rows + 3; ++r)
      for (int c = 4; c <= 15; ++c) s.set_value(r, c, Value(double((r * 31 + c * 17) % 100)));
    s.set_formula_r1c1(3, 16, "=SUM(RC4:RC15)");
    s.fill_down({3, 16, rows + 2, 16});
    s.set_formula_r1c1(3, 18, "=RANK(RC[-2],R3C[-2]:R" + std::to_string(rows + 2) + "C[-2],0)");
    s.fill_down({3, 18, rows + 2, 18});
    double sum = 0;
    for (int r = 3; r < rows + 3; ++r) sum += s.value(r, 18).number();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_FillDownSumAndRank)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeleteScatteredRows(benchmark::State& state) {
  const int rows = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Application app;
    app.sheets_in_new_workbook = 1;
    engine::Sheet& s = app.add_workbook().sheet(0);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 10; ++c) s.set_value(r, c, Value(double(r)));
    std::vector<std::int32_t> doomed;
    for (int r = 1; r <= rows; r += 2) doomed.push_back(r);
    state.ResumeTiming();
    s.delete_row_set(doomed);
  }
}
BENCHMARK(BM_DeleteScatteredRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
