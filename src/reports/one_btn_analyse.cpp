#include "reports/one_btn_analyse.hpp"

#include <memory>
#include <string>
#include <vector>

#include "host/attach.hpp"
#include "host/automation.hpp"
#include "prepare/copy_together.hpp"
#include "prepare/grade_sort.hpp"
#include "report_util/my_function.hpp"
#include "workbook/model.hpp"

namespace reports {

namespace {

using workbook::ReportColumn;

constexpr const char* kResultSheet = "report";

std::string trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// One called command: the object last created is kept, as the analysis group calls
// three methods on one object.
class Caller {
 public:
  void call(const std::string& prog_id, const std::string& method, const char* report) {
    if (!object_ || !host::same_name(prog_id_, prog_id)) {
      object_.reset();
      object_ = host::create_object(prog_id);
      prog_id_ = prog_id;
    }
    std::vector<host::Variant> none;
    try {
      object_->invoke(method, none);
    } catch (const host::HostError& e) {
      throw host::HostError("“" + std::string(report) + "”没有完成，后面的报表没有生成：" +
                            e.what());
    }
  }
  void release() { object_.reset(); }

 private:
  std::unique_ptr<host::AutomationObject> object_;
  std::string prog_id_;
};

struct SingleReport {
  ReportColumn column;
  const char* prog_id;
  const char* method;
  const char* caption;
};

// The reports that run on the class sheets as they are, in their fixed order.
constexpr SingleReport kSingleReports[] = {
    {ReportColumn::GradeList, "scorvane.clsrptgradelist", "RptGradeList", "分班成绩报表"},
    {ReportColumn::Better, "scorvane.clsrptbetter", "RptBetter", "优生统计报表"},
    {ReportColumn::Track, "scorvane.clsrptdynamictrack", "RptDynamicTrack", "成绩跟踪报表"},
    {ReportColumn::BtrContrast, "scorvane.clsrptbtrcontrast", "RptBtrContrast", "优生横向分析"},
    {ReportColumn::StuGradeBar, "scorvane.clsrptstugradebar", "RptStuGradeBar",
     "学生本次考试成绩条"},
    {ReportColumn::StuHistory, "scorvane.clsHistory", "StuHistory", "学生历次考试成绩单"},
};

bool any_analysis(workbook::Model& m) {
  return m.one_button_switch(ReportColumn::School) || m.one_button_switch(ReportColumn::Subject) ||
         m.one_button_switch(ReportColumn::ClassAnalysis);
}

void remove_result_sheet(host::Application& app) {
  host::Sheet* report = app.this_workbook().find_sheet(kResultSheet);
  if (!report) return;
  const bool alerts = app.display_alerts();
  app.set_display_alerts(false);
  report->remove();
  app.set_display_alerts(alerts);
}

// The analyses, on class sheets sorted and cut when `sort` says so. The class sheets
// are put back as they were afterwards, whether the analyses finish or fail: the
// sorting serves this run's statistics only.
void run_analyses(host::Application& app, workbook::Model& m, Caller& caller, bool sort) {
  app.set_screen_updating(false);
  std::optional<prepare::ClassScoreSnapshot> kept;
  if (sort) kept = prepare::ClassScoreSnapshot::take(app);
  try {
    if (sort) caller.call("scorvane.clsgradesort", "GradeSort", "分科排序");
    if (m.one_button_switch(ReportColumn::Subject))
      caller.call("scorvane.clsrptanalysesubject", "RptAnalyseSubject", "学科分析报表");
    const bool school = m.one_button_switch(ReportColumn::School);
    const bool by_class = m.one_button_switch(ReportColumn::ClassAnalysis);
    if (school || by_class) {
      caller.call("scorvane.clsrptanalyse", "RptAnalyseAll", "综合分析");
      if (m.one_button_switch(ReportColumn::School))
        caller.call("scorvane.clsrptanalyse", "RptAnalyseSchool", "单位分析报表");
      if (m.one_button_switch(ReportColumn::ClassAnalysis))
        caller.call("scorvane.clsrptanalyse", "RptAnalyseClass", "班级分析报表");
      remove_result_sheet(app);
    }
  } catch (...) {
    if (kept) kept->restore(app);
    throw;
  }
  if (kept) kept->restore(app);
  app.set_screen_updating(true);
}

}  // namespace

void clsOneBtnAnalyse::OneBtnAnalyse() {
  host::Application& app = host::attach();
  workbook::Model m(app);
  const std::string exam = trimmed(m.setting_text(workbook::cell::kExamName));
  if (exam.empty()) {
    app.ui().message_box("设置表中的“考试名称”没有，请补全！", host::mb::kOkOnly, "参数不全");
    return;
  }
  // The folder the reports actually go to (an exam named "." writes into 未命名考试).
  const std::string folder = report_util::report_folder(app) + "/";

  Caller caller;
  caller.call("scorvane.clsChkClassNum", "ChkClassNum", "班级与学科数统计");
  // Every report needs students: without any, one message and nothing else.
  if (!prepare::require_students(app)) return;

  bool sort = false;
  if (any_analysis(m)) {
    const int yes_no = host::mb::kYesNo | host::mb::kQuestion;
    if (app.ui().message_box("您需要对各班成绩表分科排降序，并按统分人数清除多余的成绩吗？",
                             yes_no | host::mb::kDefaultButton2, "询问") == host::Answer::Yes) {
      sort = true;
      if (app.ui().message_box("对各班成绩表分科排降序只为这次统计：分析结束后（分析中途出错时也"
                               "一样），各班成绩表会恢复原样，成绩、格式和批注都不变。"
                               "你需要现在保存一次本助手吗？",
                               yes_no, "是否现在保存") == host::Answer::Yes)
        app.active_workbook().save();
    }
  }

  {
    // The single reports leave the class sheets as they are: one student table serves all.
    prepare::SharedStudentTable shared(app);
    for (const SingleReport& r : kSingleReports)
      if (m.one_button_switch(r.column)) caller.call(r.prog_id, r.method, r.caption);
  }
  if (any_analysis(m)) run_analyses(app, m, caller, sort);

  caller.release();
  app.ui().message_box("生成的所有报表都保存在【" + folder + "】文件夹中。",
                       host::mb::kOkOnly | host::mb::kInformation, "报表保存位置");
}

}  // namespace reports
