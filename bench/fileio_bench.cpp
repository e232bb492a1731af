// Opening and saving a 100,000-row x 20-column workbook with ten styles, and
// libxlsxwriter alone writing the same cells for comparison.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;

std::string bench_dir() {
  static std::string dir = [] {
    std::string p = (std::filesystem::temp_directory_path() / "scorvane-bench-XXXXXX").string();
    if (!::mkdtemp(p.data())) std::abort();
    return p;
  }();
  return dir;
}

double peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

engine::Style style_number(int i) {
  engine::Style s;
  s.font.name = i % 2 ? "宋体" : "黑体";
  s.font.size = 10 + i;
  s.font.bold = i % 3 == 0;
  s.number_format = i % 2 ? "0.00" : "General";
  if (i % 4 == 1) s.fill = {true, engine::Color::from_rgb(0xDDEBF7u + static_cast<unsigned>(i))};
  if (i % 5 == 2)
    s.borders.bottom = {engine::LineStyle::Continuous, engine::BorderWeight::Thin, {}};
  return s;
}

std::string cell_text(int row, int col) {
  return "学生" + std::to_string((row * 7 + col) % 5000);
}

double cell_number(int row, int col) {
  return row * 0.5 + col;
}

engine::Workbook& big_workbook(engine::Application& app) {
  static engine::Workbook* wb = [&] {
    engine::Workbook& w = app.add_workbook();
    engine::Sheet& s = w.sheet(0);
    engine::StyleId styles[10];
    for (int i = 0; i < 10; ++i) styles[i] = engine::intern_style(style_number(i));
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        if (c > 15)
          s.set_value(r, c, engine::Value(cell_text(r, c)));
        else
          s.set_value(r, c, engine::Value(cell_number(r, c)));
        s.set_style_id(r, c, styles[(r + c) % 10]);
      }
    }
    return &w;
  }();
  return *wb;
}

engine::Application& bench_app() {
  static engine::Application app;
  return app;
}

void BM_Save(benchmark::State& state) {
  engine::Workbook& wb = big_workbook(bench_app());
  std::string path = bench_dir() + "/scorvane.xlsx";
  for (auto _ : state) fileio::write_xlsx(wb, path);
  state.counters["peak_rss_mb"] = peak_rss_mb();
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1048576.0;
}

void BM_Open(benchmark::State& state) {
  engine::Workbook& wb = big_workbook(bench_app());
  std::string path = bench_dir() + "/scorvane.xlsx";
  if (!std::filesystem::exists(path)) fileio::write_xlsx(wb, path);
  for (auto _ : state) {
    auto back = fileio::read_xlsx(bench_app(), path);
    benchmark::DoNotOptimize(back.get());
  }
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

// The same cells and ten formats straight through libxlsxwriter.
void BM_LibxlsxwriterAlone(benchmark::State& state) {
  std::string path = bench_dir() + "/plain.xlsx";
  for (auto _ : state) {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    lxw_format* formats[10];
    for (int i = 0; i < 10; ++i) {
      engine::Style s = style_number(i);
      lxw_format* f = workbook_add_format(book);
      format_set_font_name(f, s.font.name.c_str());
      format_set_font_size(f, s.font.size);
      if (s.font.bold) format_set_bold(f);
      if (s.number_format != "General") format_set_num_format(f, s.number_format.c_str());
      if (s.fill.solid) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, s.fill.color.rgb);
      }
      if (s.borders.bottom.line != engine::LineStyle::None) format_set_bottom(f, LXW_BORDER_THIN);
      formats[i] = f;
    }
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        lxw_format* f = formats[(r + c) % 10];
        if (c > 15)
          worksheet_write_string(ws, static_cast<lxw_row_t>(r - 1), static_cast<lxw_col_t>(c - 1),
                                 cell_text(r, c).c_str(), f);
        else
          worksheet_write_number(ws, static_cast<lxw_row_t>(r - 1), static_cast<lxw_col_t>(c - 1),
                                 cell_number(r, c), f);
      }
    }
    workbook_close(book);
  }
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

BENCHMARK(BM_LibxlsxwriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
