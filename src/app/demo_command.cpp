#include "app/demo_command.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

#include <fmt/format.h>

#include "app/engine_host.hpp"
#include "fileio/safe_save.hpp"
#include "fileio/safe_save.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"
#include "reports/report_classes.hpp"

namespace app {

namespace {

constexpr const char* kWorkbookName = "成绩分析助手（演示）.xlsx";

struct DemoReport {
  const char* caption;
  const char* prog_id;
  const char* method;
};

// Every report of one exam that exists so far, in menu order.
constexpr DemoReport kReports[] = {
    {"分班成绩报表", "scorvane.clsRptGradeList", "RptGradeList"},
    {"学生本次考试成绩条", "scorvane.clsRptStuGradeBar", "RptStuGradeBar"},
};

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
  namespace fs = std::filesystem;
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

  reports::register_classes(host::ClassTable::instance());
  ScriptedUi ui;
  ui.echo = true;
  EngineHost engine_host(ui);
  host::RunningHost running(engine_host);
  try {
    const tmpl::DemoSchool school = tmpl::make_demo_school(options.school);
    host::Workbook& book = engine_host.create_assistant();
    tmpl::fill_assistant(engine_host, book, school);
    const fs::path workbook_path = fs::absolute(fs::path(options.dir) / kWorkbookName);
    book.save_as(workbook_path.string());
    out << fmt::format("演示工作簿：{}\n", workbook_path.string());
    out << fmt::format("单位“{}”，考试“{}”：{} 个班，{} 名学生，{} 门学科。\n", school.unit,
                       school.exam, school.classes.size(), school.student_count(),
                       school.subjects.size());

    for (const DemoReport& r : kReports) {
      std::vector<host::Variant> args;
      host::create_object(r.prog_id)->invoke(r.method, args);
      out << fmt::format("已生成：{}\n", r.caption);
    }

    const fs::path folder = workbook_path.parent_path() / school.exam;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    out << fmt::format("报表文件夹：{}\n共 {} 个报表文件：\n", folder.string(), files.size());
    for (const auto& f : files) out << "  " << f << '\n';
    return 0;
  } catch (const host::HostError& e) {
    err << "运行出错：" << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
