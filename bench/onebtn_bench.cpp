// The one-button analysis with every switch on, on assistant workbooks made from the
// built-in template: a school (3,000 students in 60 classes) and a county (49,500
// students in 500 classes, the template's limit), 12 subjects. The snapshot and the
// history of the same exam are stored first (untimed), so tracking and the history
// report have something to compare. peak_rss_MB is the process's peak so far.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"
#include "template/demo_school.hpp"
#include "workbook/model.hpp"

#include "bench_school.hpp"

namespace {

namespace fs = std::filesystem;

void call(const char* prog_id, const char* method) {
  std::vector<host::Variant> none;
  host::create_object(prog_id)->invoke(method, none);
}

void BM_OneButtonAnalysis(benchmark::State& state) {
  app::register_classes();
  const tmpl::DemoSchool school = bench::demo_school(state.range(0), state.range(1));
  const fs::path dir = bench::scratch_dir("onebtn");
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    app::ScriptedUi ui;
    auto engine_host = std::make_unique<app::EngineHost>(ui);
    host::RunningHost running(*engine_host);
    host::Workbook& book = engine_host->create_assistant();
    tmpl::fill_assistant(*engine_host, book, school);
    bench::save_assistant(*engine_host, book, dir / "助手.xlsx");
    workbook::Model m(*engine_host);
    for (std::int32_t col = 2; col <= 10; ++col)
      m.write_settings(m.class_count() + 24, col, host::Value("是"));
    ui.answers = {host::Answer::Yes, host::Answer::Yes};
    call("scorvane.clsRptDynamicTrack", "SaveToLastGrade");
    call("scorvane.clsHistory", "SaveHistory");
    ui.answers = {host::Answer::Yes, host::Answer::No};  // sort and cut; do not save first
    state.ResumeTiming();

    app::run_item(*engine_host, "MOneBtnAnalyse");  // as a command: files written in the background

    state.PauseTiming();
    engine_host.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  bench::per_student_counters(state, school.student_count());
}

// {classes, students per class}
BENCHMARK(BM_OneButtonAnalysis)
    ->Args({60, 50})
    ->Args({500, 99})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
