// Exam numbers for a school of 3,000 examinees in 60 classes over 100 rooms: the whole
// command with its three files (the master grade sheet, the cross-reference, the grade
// entry form and the desk labels). And the grade import of the same school's scores
// into the 60 class sheets. Every iteration builds a fresh assistant workbook
// (untimed) and runs one command (timed).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/application.hpp"
#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "prepare/import_grade.hpp"
#include "prepare/rpt_test_no.hpp"
#include "template/assistant_template.hpp"

#include "bench_school.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kClasses = 60;
constexpr std::int32_t kPerClass = 50;
constexpr std::int32_t kRooms = 100;
constexpr std::int32_t kSeatsPerRoom = 30;

std::vector<std::string> class_names() {
  std::vector<std::string> out;
  for (std::int32_t c = 1; c <= kClasses; ++c) out.push_back("高一(" + std::to_string(c) + ")班");
  return out;
}

// The examinee list (class by class, as a school would type it) and the rooms.
void fill_lists(host::Workbook& book) {
  const std::vector<std::string> classes = class_names();
  const std::int32_t n = kClasses * kPerClass;
  host::Grid list{n, 5, std::vector<host::Value>(static_cast<std::size_t>(n) * 5)};
  for (std::int32_t i = 0; i < n; ++i) {
    list.at(i, 0) = classes[static_cast<std::size_t>(i / kPerClass)];
    list.at(i, 1) = 2024;
    list.at(i, 2) = "01";
    list.at(i, 4) = "考生" + std::to_string(i + 1);
  }
  book.sheet(prepare::kExamineeSheet).set_values({2, 1, n + 1, 5}, list);
  host::Grid rooms{kRooms, 3, std::vector<host::Value>(kRooms * 3)};
  for (std::int32_t r = 0; r < kRooms; ++r) {
    rooms.at(r, 0) = "第" + std::to_string(r + 1) + "考室";
    std::string number = std::to_string(r + 1);
    if (r < 9) number.insert(number.begin(), '0');
    rooms.at(r, 1) = number;
    rooms.at(r, 2) = kSeatsPerRoom;
  }
  book.sheet(prepare::kRoomSheet).set_values({2, 1, kRooms + 1, 3}, rooms);
}

// Scores typed into the master grade sheet: every subject of every examinee.
void key_scores(host::Workbook& book, std::int32_t subjects) {
  host::Sheet& grades = book.sheet(prepare::kMasterGradeSheet);
  const std::int32_t n = kClasses * kPerClass;
  host::Grid g{n, subjects, std::vector<host::Value>(static_cast<std::size_t>(n) * subjects)};
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t k = 0; k < subjects; ++k) g.at(i, k) = 40 + (i * 7 + k * 13) % 61;
  grades.set_values({2, 4, n + 1, 3 + subjects}, g);
}

struct School {
  app::ScriptedUi ui;
  std::unique_ptr<app::EngineHost> host;
  std::unique_ptr<host::RunningHost> running;
  host::Workbook* book = nullptr;

  explicit School(const fs::path& dir) {
    host = std::make_unique<app::EngineHost>(ui);
    running = std::make_unique<host::RunningHost>(*host);
    host->engine().seed(7);
    book = &host->create_assistant();
    tmpl::AssistantOptions o;
    o.unit = "第一中学";
    o.exam = "期中考试";
    o.classes = class_names();
    o.subjects = bench::kTwelveSubjects;
    tmpl::build_assistant(*host, *book, o);
    fill_lists(*book);
    bench::save_assistant(*host, *book, dir / "助手.xlsx");
  }
};

void BM_TestNo(benchmark::State& state) {
  const fs::path dir = bench::scratch_dir("prepare");
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    auto school = std::make_unique<School>(dir);
    state.ResumeTiming();

    prepare::clsRptTestNo().TestNo();

    state.PauseTiming();
    if (!school->book->find_sheet(prepare::kMasterGradeSheet))
      state.SkipWithError("no master grade sheet");
    school.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["examinees"] = kClasses * kPerClass;
  state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

void BM_ImportGrade(benchmark::State& state) {
  const fs::path dir = bench::scratch_dir("prepare");
  for (auto _ : state) {
    state.PauseTiming();
    bench::empty_dir(dir);
    auto school = std::make_unique<School>(dir);
    prepare::clsRptTestNo().TestNo();
    key_scores(*school->book, 12);
    state.ResumeTiming();

    prepare::clsImportGrade().ImportGrade();

    state.PauseTiming();
    if (school->ui.records.empty() || school->ui.records[2].text != "成绩导入成功完成！")
      state.SkipWithError("the import did not finish");
    school.reset();
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  state.counters["students"] = kClasses * kPerClass;
  state.counters["peak_rss_MB"] = bench::peak_rss_mb();
}

BENCHMARK(BM_TestNo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportGrade)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
