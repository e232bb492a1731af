#include "app/macro_table.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include "app/background.hpp"
#include "app/class_registration.hpp"
#include "host/automation.hpp"

namespace app {

namespace {

MacroStep call(const std::string& cls, const std::string& method) {
  return {MacroStep::Kind::Call, std::string(host::kLibraryName) + "." + cls, method, {}};
}
MacroStep drop(const std::string& sheet) {
  return {MacroStep::Kind::DropSheet, "", sheet, {}};
}
MacroStep builtin(std::function<void(host::Application&)> f) {
  return {MacroStep::Kind::Builtin, "", "", std::move(f)};
}

}  // namespace

const std::vector<Macro>& macros() {
  // The unit and class analyses read the result sheet "report" of the comprehensive
  // analysis; the subject analysis needs it absent. The macros arrange both.
  static const std::vector<Macro> kMacros = {
      {"toclass", "分班成绩报表", {call("clsRptGradeList", "RptGradeList")}},
      {"best", "优生统计报表", {call("clsRptBetter", "RptBetter")}},
      {"toreport",
       "单位分析报表",
       {drop("report"), call("clsRptAnalyse", "RptAnalyseAll"),
        call("clsRptAnalyse", "RptAnalyseSchool"), drop("report")}},
      {"toreports",
       "学科分析报表",
       {drop("report"), call("clsRptAnalyseSubject", "RptAnalyseSubject")}},
      {"Mtoreportclass",
       "班级分析报表",
       {drop("report"), call("clsRptAnalyse", "RptAnalyseAll"),
        call("clsRptAnalyse", "RptAnalyseClass"), drop("report")}},
      {"MDynamicTrack", "成绩跟踪报表", {call("clsRptDynamicTrack", "RptDynamicTrack")}},
      {"MBtrContrast", "优生横向分析", {call("clsRptBtrContrast", "RptBtrContrast")}},
      {"MStuScoreBar", "学生本次考试成绩条", {call("clsRptStuGradeBar", "RptStuGradeBar")}},
      {"xlStuHistory", "学生历次考试成绩单", {call("clsHistory", "StuHistory")}},
      {"changeXK", "修改学科名称", {call("clsEditBjXk", "EditXK")}},
      {"changeBJ", "修改班级名称", {call("clsEditBjXk", "EditBJ")}},
      {"MakeTestNo", "考号生成", {call("clsRptTestNo", "TestNo")}},
      {"ClearScore", "清空各班成绩表", {call("clsImportGrade", "ClearGrade")}},
      {"importCJ", "成绩导入", {call("clsImportGrade", "ImportGrade")}},
      {"preMenu1", "检查分数是否为数值型", {call("clsMenu", "mymenu1")}},
      {"MLastGrade", "保存为上次成绩表", {call("clsRptDynamicTrack", "SaveToLastGrade")}},
      {"MExportLastGrade", "导出上次成绩表", {call("clsRptDynamicTrack", "ExportLastGrade")}},
      {"xlSaveHistory", "将本次成绩存入历次成绩表", {call("clsHistory", "SaveHistory")}},
      {"xlExportHistory", "导出历次成绩表", {call("clsHistory", "ExportHistory")}},
      {"xlDelOneGrade", "从历次成绩表中删除某次成绩", {call("clsHistory", "DelOneGrade")}},
      {"xlClearHistory", "清空历次成绩表", {call("clsHistory", "ClearHistory")}},
      {"DisplayBG", "显示背景", {builtin(display_background)}},
      {"DelBG", "删除背景", {builtin(remove_background)}},
      {"CustomSoft", "关于...", {call("clsMenu", "AboutReg")}},
      // Buttons of the settings sheet.
      {"changeBJok", "确定修改班级名称", {call("clsEditBjXk", "EditBJok")}},
      {"changeXKok", "确定修改学科名称", {call("clsEditBjXk", "EditXKok")}},
      {"MOneBtnAnalyse", "一键分析", {call("clsOneBtnAnalyse", "OneBtnAnalyse")}},
      // Called by the workbook after an upgrade.
      {"MUpdate", "升级确认", {call("clsupdate", "update")}},
  };
  return kMacros;
}

const Macro* find_macro(const std::string& name) {
  for (const auto& m : macros())
    if (host::same_name(m.name, name)) return &m;
  return nullptr;
}

bool leaves_assistant_unchanged(const std::string& name) {
  // The reports: each reads the grades and writes report files.
  static const char* const kReports[] = {"toclass",      "best",           "toreport",
                                         "toreports",    "Mtoreportclass", "MDynamicTrack",
                                         "MBtrContrast", "MStuScoreBar",   "xlStuHistory"};
  const Macro* m = find_macro(name);
  return m && std::any_of(std::begin(kReports), std::end(kReports),
                          [&](const char* r) { return m->name == r; });
}

void run_macro(host::Application& app, const Macro& m) {
  std::map<std::string, std::unique_ptr<host::AutomationObject>> objects;
  for (const auto& s : m.steps) {
    switch (s.kind) {
      case MacroStep::Kind::Call: {
        auto& obj = objects[s.prog_id];
        if (!obj) obj = host::create_object(s.prog_id);
        std::vector<host::Variant> none;
        obj->invoke(s.method, none);
        break;
      }
      case MacroStep::Kind::DropSheet: {
        host::Workbook& book = app.this_workbook();
        if (host::Sheet* sheet = book.find_sheet(s.method)) {
          bool was = app.display_alerts();
          app.set_display_alerts(false);
          try {
            sheet->remove();
          } catch (...) {
            app.set_display_alerts(was);
            throw;
          }
          app.set_display_alerts(was);
        }
        break;
      }
      case MacroStep::Kind::Builtin:
        s.builtin(app);
        break;
    }
  }
}

}  // namespace app
