// The class grade report and the grade slips for a school (3,000 students in 60
// classes) and a county (50,000 students in 1,000 classes), 12 subjects each. Every
// iteration builds a fresh assistant workbook (untimed) and runs one report (timed).
// peak_rss_MB is the process's peak resident size so far (getrusage), so the
// benchmarks run from small to large.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/engine_host.hpp"
#include "host/attach.hpp"
#include "reports/rpt_grade_list.hpp"
#include "reports/rpt_stu_grade_bar.hpp"
#include "template/demo_school.hpp"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTwelveSubjects = {"语文", "数学", "英语", "物理", "化学", "生物",
                                                  "政治", "历史", "地理", "信息", "体育", "美术"};

// The cells the reports read, for a county too large for the built-in template:
// settings (scope, unit, exam, counts, subject and class lists) and one sheet per class.
void fill_bare_assistant(host::Workbook& book, const tmpl::DemoSchool& school) {
  host::Sheet& settings = book.active_sheet();
  settings.set_name("设置");
  const auto n = static_cast<std::int32_t>(school.classes.size());
  const auto u = static_cast<std::int32_t>(school.subjects.size());
  settings.set_value(2, 5, school.scope_word);
  settings.set_value(5, 3, school.unit);
  settings.set_value(5, 7, school.exam);
  settings.set_value(9, 2, n);
  settings.set_value(9, 3, u);
  for (std::int32_t k = 0; k < u; ++k) settings.set_value(20, 6 + k, school.subjects[k]);
  host::Grid list{n, 4, std::vector<host::Value>(static_cast<std::size_t>(n) * 4)};
  for (std::int32_t c = 0; c < n; ++c) {
    list.at(c, 0) = school.classes[c].name;
    list.at(c, 2) = static_cast<std::int32_t>(school.classes[c].students.size());
  }
  settings.set_values({21, 1, 20 + n, 4}, list);
  host::Sheet* prev = &settings;
  for (const auto& c : school.classes) {
    prev = &book.add_sheet_after(*prev);
    prev->set_name(c.name);
  }
  tmpl::fill_class_sheets(book, school);
  settings.select();
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

template <class Report>
void run_report(benchmark::State& state, void (Report::*method)()) {
  tmpl::DemoOptions o;
  o.classes = static_cast<std::int32_t>(state.range(0));
  o.students = static_cast<std::int32_t>(state.range(1));
  o.subjects = kTwelveSubjects;
  const tmpl::DemoSchool school = tmpl::make_demo_school(o);
  const fs::path dir = fs::temp_directory_path() / ("scorvane_bench_" + std::to_string(::getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    app::ScriptedUi ui;
    auto engine_host = std::make_unique<app::EngineHost>(ui);
    host::RunningHost running(*engine_host);
    host::Workbook& book = engine_host->create_assistant();
    if (school.classes.size() <= 500) {
      tmpl::fill_assistant(*engine_host, book, school);
    } else {
      fill_bare_assistant(book, school);
    }
    engine_host->set_display_alerts(false);
    book.save_as((dir / "助手.xlsx").string());
    engine_host->set_display_alerts(true);
    state.ResumeTiming();

    (Report().*method)();

    state.PauseTiming();
    engine_host.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["students"] = static_cast<double>(school.student_count());
  state.counters["us_per_student"] = benchmark::Counter(
      static_cast<double>(school.student_count()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_GradeList(benchmark::State& state) {
  run_report(state, &reports::clsRptGradeList::RptGradeList);
}
void BM_GradeSlips(benchmark::State& state) {
  run_report(state, &reports::clsRptStuGradeBar::RptStuGradeBar);
}

// {classes, students per class}
BENCHMARK(BM_GradeList)
    ->Args({60, 50})
    ->Args({1000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_GradeSlips)
    ->Args({60, 50})
    ->Args({1000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

// main() comes with the engine benchmarks of the same binary.
