#include "reports/report_classes.hpp"

#include "prepare/copy_together.hpp"
#include "prepare/grade_sort.hpp"
#include "reports/one_btn_analyse.hpp"
#include "reports/rpt_grade_list.hpp"
#include "reports/rpt_stu_grade_bar.hpp"

namespace reports {

namespace {

template <class T>
host::ClassEntry entry(const char* cls, const char* method, void (T::*member)()) {
  return {cls, {method}, [=] {
            return std::make_unique<host::SimpleAutomation<T>>(
                cls, std::vector<std::pair<std::string, void (T::*)()>>{{method, member}});
          }};
}

}  // namespace

void register_classes(host::ClassTable& table) {
  table.add(entry("clsCopyTogether", "copytogether", &prepare::clsCopyTogether::copytogether));
  table.add(entry("clsRptGradeList", "RptGradeList", &clsRptGradeList::RptGradeList));
  table.add(entry("clsRptStuGradeBar", "RptStuGradeBar", &clsRptStuGradeBar::RptStuGradeBar));
  table.add(entry("clsGradeSort", "GradeSort", &prepare::clsGradeSort::GradeSort));
  table.add(entry("clsOneBtnAnalyse", "OneBtnAnalyse", &clsOneBtnAnalyse::OneBtnAnalyse));
}

}  // namespace reports
