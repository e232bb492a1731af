// The class grade report and the grade slips on assistant workbooks made from the
// built-in template (the demo school, formulas and all): 3,000 students (60 classes of
// 50) and 49,500 students (500 classes of 99, the template's limits), 12 subjects.
//
// BM_<report>/C/S/T runs the report as a command (report files finished on T
// background threads, 0: each file before going on) on a workbook built in memory
// (untimed). BM_<report>FromFile/C/S/T also opens the workbook file (timed), as
// `scorvane run` does. BM_Floor<report>/C/S/T writes the same cells and formats with
// libxlsxwriter alone, on T threads (one file per thread at a time).
//
// The workbooks are also saved as bench-data/assistant_CxS.xlsx in the working folder
// for the Python peers (bench/peer/*.py). peak_rss_MB is the process's peak resident
// size so far (getrusage), so the benchmarks run from small to large.

#include <xlsxwriter.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "engine/application.hpp"
#include "engine/style.hpp"
#include "engine_host/engine_host.hpp"
#include "fileio/fileio.hpp"
#include "host/attach.hpp"
#include "reports/rpt_grade_list.hpp"
#include "reports/rpt_stu_grade_bar.hpp"
#include "template/demo_school.hpp"

#include "bench_school.hpp"

namespace {

namespace fs = std::filesystem;

unsigned all_cores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

// State ranges: classes, students per class, threads (-1: all cores).
unsigned threads_of(const benchmark::State& state) {
  return state.range(2) < 0 ? all_cores() : static_cast<unsigned>(state.range(2));
}

tmpl::DemoSchool school_of(const benchmark::State& state) {
  return bench::demo_school(state.range(0), state.range(1));
}

using bench::scratch_dir;

// The assistant workbook of the school, saved once under bench-data/.
fs::path assistant_file(const tmpl::DemoSchool& school, std::int32_t classes,
                        std::int32_t students) {
  fs::path file = fs::absolute("bench-data") / ("assistant_" + std::to_string(classes) + "x" +
                                                std::to_string(students) + ".xlsx");
  if (fs::exists(file)) return file;
  fs::create_directories(file.parent_path());
  app::ScriptedUi ui;
  app::EngineHost engine_host(ui);
  host::RunningHost running(engine_host);
  host::Workbook& book = engine_host.create_assistant();
  tmpl::fill_assistant(engine_host, book, school);
  bench::save_assistant(engine_host, book, file);
  return file;
}

template <class Report>
void run_report(benchmark::State& state, void (Report::*method)(), bool from_file) {
  const tmpl::DemoSchool school = school_of(state);
  const fs::path source = assistant_file(school, static_cast<std::int32_t>(state.range(0)),
                                         static_cast<std::int32_t>(state.range(1)));
  const fs::path dir = scratch_dir("report");
  host::Settings settings;
  settings.save_threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    fs::copy_file(source, dir / "助手.xlsx");
    app::ScriptedUi ui;
    auto engine_host = std::make_unique<app::EngineHost>(ui, settings);
    host::RunningHost running(*engine_host);
    if (!from_file) {
      host::Workbook& book = engine_host->create_assistant();
      tmpl::fill_assistant(*engine_host, book, school);
      bench::save_assistant(*engine_host, book, dir / "助手.xlsx");
    }
    state.ResumeTiming();

    if (from_file) engine_host->open((dir / "助手.xlsx").string());
    engine_host->begin_background_saves();
    (Report().*method)();
    engine_host->end_background_saves();

    state.PauseTiming();
    engine_host.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  bench::per_student_counters(state, school.student_count());
}

void BM_GradeList(benchmark::State& state) {
  run_report(state, &reports::clsRptGradeList::RptGradeList, false);
}
void BM_GradeSlips(benchmark::State& state) {
  run_report(state, &reports::clsRptStuGradeBar::RptStuGradeBar, false);
}
void BM_GradeListFromFile(benchmark::State& state) {
  run_report(state, &reports::clsRptGradeList::RptGradeList, true);
}
void BM_GradeSlipsFromFile(benchmark::State& state) {
  run_report(state, &reports::clsRptStuGradeBar::RptStuGradeBar, true);
}

// --- the floor: the report's cells and formats through libxlsxwriter alone -----------

struct FloorCell {
  lxw_row_t row;
  lxw_col_t col;
  std::size_t format;
  enum Kind { Blank, Number, Text } kind;
  double number;
  std::string text;
};

struct FloorFile {
  std::string name;
  std::vector<engine::Style> formats;
  std::vector<FloorCell> cells;
  std::map<std::int32_t, double> widths, heights;
  bool slips = false;
};

std::vector<FloorFile> floor_files(const fs::path& folder, bool slips) {
  std::vector<FloorFile> files;
  engine::Application app;
  for (auto& e : fs::directory_iterator(folder)) {
    auto wb = fileio::read_xlsx(app, e.path().string());
    const engine::Sheet& s = wb->sheet(0);
    FloorFile f;
    f.name = e.path().filename().string();
    f.slips = slips;
    f.widths = s.column_widths();
    f.heights = s.row_heights();
    std::map<engine::StyleId, std::size_t> format_of;
    const engine::Rect used = s.used_range();
    for (std::int32_t r = used.top; r <= used.bottom; ++r) {
      for (std::int32_t c = used.left; c <= used.right; ++c) {
        engine::Value v = s.value(r, c);
        engine::StyleId style = s.style_id(r, c);
        if (v.is_empty() && style == engine::kDefaultStyle) continue;
        auto [it, fresh] = format_of.emplace(style, f.formats.size());
        if (fresh) f.formats.push_back(engine::style_of(style));
        FloorCell cell{static_cast<lxw_row_t>(r - 1),
                       static_cast<lxw_col_t>(c - 1),
                       it->second,
                       FloorCell::Blank,
                       0,
                       {}};
        if (v.is_number()) {
          cell.kind = FloorCell::Number;
          cell.number = v.number();
        } else if (v.is_text()) {
          cell.kind = FloorCell::Text;
          cell.text = v.text();
        }
        f.cells.push_back(std::move(cell));
      }
    }
    files.push_back(std::move(f));
  }
  return files;
}

std::uint8_t floor_border(const engine::Border& b) {
  if (b.line == engine::LineStyle::None) return LXW_BORDER_NONE;
  return b.weight == engine::BorderWeight::Hairline ? LXW_BORDER_HAIR : LXW_BORDER_THIN;
}

void write_floor_file(const FloorFile& f, const fs::path& dir) {
  lxw_workbook* book = workbook_new((dir / f.name).string().c_str());
  lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
  std::vector<lxw_format*> formats;
  for (const engine::Style& s : f.formats) {
    lxw_format* x = workbook_add_format(book);
    format_set_font_name(x, s.font.name.c_str());
    format_set_font_size(x, s.font.size);
    if (s.font.bold) format_set_bold(x);
    if (s.alignment.horizontal == engine::HAlign::Center) format_set_align(x, LXW_ALIGN_CENTER);
    if (s.alignment.horizontal == engine::HAlign::CenterAcrossSelection)
      format_set_align(x, LXW_ALIGN_CENTER_ACROSS);
    if (s.alignment.vertical == engine::VAlign::Center)
      format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
    if (s.alignment.shrink) format_set_shrink(x);
    format_set_left(x, floor_border(s.borders.left));
    format_set_right(x, floor_border(s.borders.right));
    format_set_top(x, floor_border(s.borders.top));
    format_set_bottom(x, floor_border(s.borders.bottom));
    formats.push_back(x);
  }
  for (const auto& [col, width] : f.widths)
    worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1),
                         width, nullptr);
  for (const auto& [row, height] : f.heights)
    worksheet_set_row(ws, static_cast<lxw_row_t>(row - 1), height, nullptr);
  for (const FloorCell& c : f.cells) {
    lxw_format* x = formats[c.format];
    switch (c.kind) {
      case FloorCell::Blank:
        worksheet_write_blank(ws, c.row, c.col, x);
        break;
      case FloorCell::Number:
        worksheet_write_number(ws, c.row, c.col, c.number, x);
        break;
      case FloorCell::Text:
        worksheet_write_string(ws, c.row, c.col, c.text.c_str(), x);
        break;
    }
  }
  worksheet_set_portrait(ws);
  worksheet_set_paper(ws, 9);
  worksheet_center_horizontally(ws);
  worksheet_set_margins(ws, 0.39, 0.39, 0.78, 0.78);
  worksheet_repeat_rows(ws, 0, f.slips ? 0 : 1);
  if (f.slips) worksheet_gridlines(ws, LXW_SHOW_PRINT_GRIDLINES);
  workbook_close(book);
}

template <class Report>
void run_floor(benchmark::State& state, void (Report::*method)(), bool slips) {
  const tmpl::DemoSchool school = school_of(state);
  const fs::path source = assistant_file(school, static_cast<std::int32_t>(state.range(0)),
                                         static_cast<std::int32_t>(state.range(1)));
  // The report's own files, read back: what the floor writes.
  const fs::path made = scratch_dir("made");
  bench::empty_dir(made);
  fs::copy_file(source, made / "助手.xlsx");
  std::vector<FloorFile> files;
  {
    app::ScriptedUi ui;
    app::EngineHost engine_host(ui);
    host::RunningHost running(engine_host);
    engine_host.open((made / "助手.xlsx").string());
    (Report().*method)();
    for (auto& e : fs::directory_iterator(made))
      if (e.is_directory()) files = floor_files(e.path(), slips);
  }
  fs::remove_all(made);
  const fs::path dir = scratch_dir("floor");
  const unsigned threads = threads_of(state);
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    state.ResumeTiming();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next++) < files.size();) write_floor_file(files[i], dir);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  fs::remove_all(dir);
  bench::per_student_counters(state, school.student_count());
  state.counters["files"] = static_cast<double>(files.size());
}

void BM_FloorGradeList(benchmark::State& state) {
  run_floor(state, &reports::clsRptGradeList::RptGradeList, false);
}
void BM_FloorGradeSlips(benchmark::State& state) {
  run_floor(state, &reports::clsRptStuGradeBar::RptStuGradeBar, true);
}

// {classes, students per class, threads}
void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t classes : {60, 500})
    for (std::int64_t threads : {0, -1}) b->Args({classes, classes == 60 ? 50 : 99, threads});
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}
void floor_sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t classes : {60, 500})
    for (std::int64_t threads : {1, -1}) b->Args({classes, classes == 60 ? 50 : 99, threads});
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_GradeList)->Apply(sizes);
BENCHMARK(BM_GradeListFromFile)->Apply(sizes);
BENCHMARK(BM_FloorGradeList)->Apply(floor_sizes);
BENCHMARK(BM_GradeSlips)->Apply(sizes);
BENCHMARK(BM_GradeSlipsFromFile)->Apply(sizes);
BENCHMARK(BM_FloorGradeSlips)->Apply(floor_sizes);

}  // namespace

BENCHMARK_MAIN();
