#pragma once
// Set-up the school benchmarks share: the twelve subjects, a demo school, a scratch
// folder, saving an assistant workbook, and the counters every run reports.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_host/engine_host.hpp"
#include "template/demo_school.hpp"

namespace bench {

namespace fs = std::filesystem;

inline const std::vector<std::string> kTwelveSubjects = {
    "语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理", "信息", "体育", "美术"};

// The process's peak resident size so far, so benchmarks run from small to large.
inline double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A demo school of `classes` classes of `students`, twelve subjects.
inline tmpl::DemoSchool demo_school(std::int64_t classes, std::int64_t students) {
  tmpl::DemoOptions o;
  o.classes = static_cast<std::int32_t>(classes);
  o.students = static_cast<std::int32_t>(students);
  o.subjects = kTwelveSubjects;
  return tmpl::make_demo_school(o);
}

// A folder of this process under the temporary folder: scorvane_bench_<what>_<pid>.
inline fs::path scratch_dir(const std::string& what) {
  return fs::temp_directory_path() / ("scorvane_bench_" + what + "_" + std::to_string(::getpid()));
}

// `dir`, made anew and empty.
inline void empty_dir(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

// Saves `book` as `file` without the host's overwrite question.
inline void save_assistant(app::EngineHost& engine_host, host::Workbook& book,
                           const fs::path& file) {
  engine_host.set_display_alerts(false);
  book.save_as(file.string());
  engine_host.set_display_alerts(true);
}

// students, us_per_student (time per student of one iteration) and peak_rss_MB.
inline void per_student_counters(benchmark::State& state, std::int64_t students) {
  state.counters["students"] = static_cast<double>(students);
  state.counters["us_per_student"] = benchmark::Counter(
      static_cast<double>(students),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

}  // namespace bench
