// The tracking report of a second exam against the snapshot of the first, for a
// school (5,000 students in 100 classes) and a county (50,000 students in 1,000
// classes), 12 subjects: the whole command (one report file per class and the slips),
// and the matching alone on 50,000 students against a 50,000-row snapshot. The cost
// per student should stay flat from the small case to the large one.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "template/demo_school.hpp"
#include "tracking/rpt_dynamic_track.hpp"
#include "tracking/track_changes.hpp"

#include "bench_school.hpp"

namespace {

namespace fs = std::filesystem;

// The cells the commands read, for a county too large for the built-in template.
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

void BM_RptDynamicTrack(benchmark::State& state) {
  const tmpl::DemoSchool first = bench::demo_school(state.range(0), state.range(1));
  const tmpl::NextExam next = tmpl::make_next_exam(first, {});
  const fs::path dir = bench::scratch_dir("track");
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    app::ScriptedUi ui;
    auto engine_host = std::make_unique<app::EngineHost>(ui);
    host::RunningHost running(*engine_host);
    host::Workbook& book = engine_host->create_assistant();
    if (first.classes.size() <= 500) {
      tmpl::fill_assistant(*engine_host, book, first);
    } else {
      fill_bare_assistant(book, first);
    }
    bench::save_assistant(*engine_host, book, dir / "助手.xlsx");
    tracking::clsRptDynamicTrack().SaveToLastGrade();
    tmpl::fill_exam(*engine_host, book, next.school);
    state.ResumeTiming();

    tracking::clsRptDynamicTrack().RptDynamicTrack();

    state.PauseTiming();
    engine_host.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  bench::per_student_counters(state, next.school.student_count());
}

// The tracking table and the snapshot as the command reads them (12 subjects).
struct Tables {
  host::Grid students, snapshot;
  std::vector<std::int32_t> columns;
};
Tables tables(const tmpl::DemoSchool& then, const tmpl::DemoSchool& now) {
  const auto u = static_cast<std::int32_t>(now.subjects.size());
  auto rows = [](const tmpl::DemoSchool& s) {
    return static_cast<std::int32_t>(s.student_count());
  };
  Tables t;
  t.snapshot = {rows(then), u + 6,
                std::vector<host::Value>(static_cast<std::size_t>(rows(then)) * (u + 6))};
  t.students = {rows(now), 2 * u + 9,
                std::vector<host::Value>(static_cast<std::size_t>(rows(now)) * (2 * u + 9))};
  auto fill = [&](const tmpl::DemoSchool& s, host::Grid& g, std::int32_t step) {
    std::int32_t r = 0;
    for (const auto& c : s.classes) {
      for (const auto& st : c.students) {
        g.at(r, 1) = c.name;
        g.at(r, 2) = st.name;
        double total = 0;
        for (std::int32_t k = 0; k < u; ++k) {
          if (st.scores[k]) g.at(r, 3 + step * k) = *st.scores[k], total += *st.scores[k];
        }
        g.at(r, 3 + step * u) = total;
        g.at(r, 3 + step * (u + 1)) = total / u;
        g.at(r, 3 + step * (u + 2)) = r + 1;
        ++r;
      }
    }
  };
  fill(then, t.snapshot, 1);
  fill(now, t.students, 2);
  std::vector<host::Value> subjects(now.subjects.begin(), now.subjects.end());
  std::vector<host::Value> headings(3, host::Value());
  headings.insert(headings.end(), subjects.begin(), subjects.end());
  headings.insert(headings.end(), {"总分", "平均分", "校名次"});
  t.columns = tracking::snapshot_columns(subjects, headings);
  return t;
}

void BM_MatchChanges(benchmark::State& state) {
  const tmpl::DemoSchool first = bench::demo_school(state.range(0), state.range(1));
  const tmpl::NextExam next = tmpl::make_next_exam(first, {});
  const Tables t = tables(first, next.school);
  host::Grid students;  // refilled untimed, so freeing the last one is not timed either
  for (auto _ : state) {
    state.PauseTiming();
    students = t.students;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tracking::fill_changes(students, t.snapshot, t.columns));
  }
  bench::per_student_counters(state, next.school.student_count());
}

// {classes, students per class}
BENCHMARK(BM_MatchChanges)
    ->Args({100, 50})
    ->Args({1000, 50})
    ->Args({2000, 50})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RptDynamicTrack)
    ->Args({100, 50})
    ->Args({1000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
