#include "app/demo_command.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "app/workbook_session.hpp"
#include "engine_host/engine_host.hpp"
#include "fileio/backup.hpp"
#include "fileio/safe_save.hpp"
#include "host/attach.hpp"
#include "workbook/model.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkbookName = "成绩分析助手（演示）.xlsx";
constexpr const char* kWorkbookStem = "成绩分析助手（演示）";

// What an earlier demo run wrote into `dir`: the workbook, its backups and lock, and the
// report folders of the demo's exams. Nothing else in the folder is touched.
void remove_earlier_output(const fs::path& dir, const std::vector<std::string>& exams) {
  std::error_code ec;
  for (const fs::path& folder : {dir, dir / fileio::kBackupFolder}) {
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(kWorkbookStem, 0) == 0 && it->is_regular_file()) fs::remove(it->path(), ec);
    }
    ec.clear();
  }
  fs::remove(dir / fileio::kBackupFolder, ec);  // only when nothing else is kept there
  for (const auto& exam : exams) fs::remove_all(dir / exam, ec);
}

// One demo step: the workbook opened, started, the item run and the workbook saved when
// it changed, as `scorvane run FILE ITEM --answer …` does. The message boxes are told
// on `out`.
void run_step(const host::Settings& settings, const std::string& file, const std::string& item,
              std::vector<host::Answer> answers, std::ostream& out,
              const std::function<void(host::Workbook&)>& before = {}) {
  ScriptedUi ui;
  ui.answers = {answers.begin(), answers.end()};
  std::ostringstream warnings;
  WorkbookSession session(ui, settings, file, warnings);
  session.begin();
  out << fmt::format("运行：{}\n", item);
  try {
    if (before) before(session.book());
    if (!item.empty()) run_item(session.host(), item);
  } catch (...) {
    for (const auto& r : ui.records) out << fmt::format("  【{}】{}\n", r.title, r.text);
    throw;
  }
  for (const auto& r : ui.records) out << fmt::format("  【{}】{}\n", r.title, r.text);
  session.tell_written_files(out);
  if (session.changed()) session.save();
  session.end();
}

// Every one-button switch (row class count + 24, B..J) on.
void all_switches_on(host::Workbook&) {
  workbook::Model m(host::attach());
  const std::int32_t row = m.class_count() + 24;
  for (std::int32_t col = 2; col <= 10; ++col) m.write_settings(row, col, host::Value("是"));
}

}  // namespace

CLI::App* add_demo_subcommand(CLI::App& cli, DemoCommandOptions& o) {
  auto* demo = cli.add_subcommand("demo", "在文件夹中生成一所演示学校的助手工作簿，并运行全部报表");
  demo->add_option("DIR", o.dir, "输出文件夹（不存在时创建）")->required();
  demo->add_option("--seed", o.school.seed, "随机种子：同一种子生成同一所学校")
      ->capture_default_str();
  demo->add_option("--classes", o.school.classes, "班级数")->capture_default_str();
  demo->add_option("--students", o.school.students, "每班学生数（1 到 99）")->capture_default_str();
  demo->add_option("--subjects", o.school.subjects, "学科名称，以逗号分隔（至多 12 门）")
      ->delimiter(',')
      ->capture_default_str();
  return demo;
}

int demo_command(const DemoCommandOptions& options, std::ostream& out, std::ostream& err) {
  if (const std::string problem = tmpl::check_demo_options(options.school); !problem.empty()) {
    err << problem << '\n';
    return 2;
  }
  std::error_code ec;
  fs::create_directories(fs::path(options.dir), ec);
  if (ec) {
    err << fmt::format("无法创建文件夹 {}：{}\n", options.dir, fileio::save_reason(ec.value()));
    return 1;
  }
  register_classes();
  const fs::path dir = fs::absolute(fs::path(options.dir));
  const fs::path workbook_path = dir / kWorkbookName;
  const tmpl::DemoSchool school = tmpl::make_demo_school(options.school);
  const tmpl::NextExam next = tmpl::make_next_exam(school, {});
  remove_earlier_output(dir, {school.exam, next.school.exam});

  host::Settings settings;
  settings.random_seed = options.school.seed;
  settings.scope_word = school.scope_word;  // the start-up writes it into the workbook
  try {
    {
      ScriptedUi ui;
      EngineHost engine_host(ui, settings);
      host::RunningHost running(engine_host);
      host::Workbook& book = engine_host.create_assistant();
      tmpl::fill_assistant(engine_host, book, school);
      book.save_as(workbook_path.string());
    }
    out << fmt::format("演示工作簿：{}\n", workbook_path.string());
    out << fmt::format("单位“{}”，考试“{}”：{} 个班，{} 名学生，{} 门学科。\n", school.unit,
                       school.exam, school.classes.size(), school.student_count(),
                       school.subjects.size());

    const std::string file = workbook_path.string();
    using A = host::Answer;
    // The first exam becomes the snapshot and the first entry of the history; then the
    // second exam's scores are keyed and stored in the history too.
    run_step(settings, file, "MLastGrade", {A::Yes}, out);
    run_step(settings, file, "xlSaveHistory", {A::Yes}, out);
    out << fmt::format("第二次考试“{}”：{}转入{}，{}离校，{}新入{}。\n", next.school.exam,
                       next.moved_name, next.moved_to, next.left_name, next.new_name,
                       next.new_class);
    run_step(settings, file, "xlSaveHistory", {A::Yes}, out, [&](host::Workbook& book) {
      tmpl::fill_exam(host::attach(), book, next.school);
      tmpl::fill_examinees_and_rooms(book, next.school);
    });
    run_step(settings, file, "MakeTestNo", {A::Yes}, out);
    // Every report of the exam, the analyses on sorted and cut class sheets.
    run_step(settings, file, "MOneBtnAnalyse", {A::Yes, A::No}, out, all_switches_on);
  } catch (const host::HostError& e) {
    err << "运行出错：" << e.what() << '\n';
    return 1;
  } catch (const ItemError& e) {
    err << "运行出错：" << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace app
