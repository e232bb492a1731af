// Report file names: a long exam name never makes reports of one run share a file,
// and two class names that clean to one file name stop the run before a report is
// replaced.

#include <gtest/gtest.h>

#include <filesystem>

#include "report_util/my_function.hpp"
#include "reports/rpt_grade_list.hpp"
#include "support/school_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::make_class;

class ReportNamesTest : public testing_support::SchoolTest {
 protected:
  tmpl::DemoSchool school(const std::string& exam, std::vector<std::string> class_names) {
    tmpl::DemoSchool s;
    s.unit = "青山中学";
    s.exam = exam;
    s.subjects = {"语文"};
    int n = 0;
    for (const auto& c : class_names)
      s.classes.push_back(make_class(c, {{"学生" + std::to_string(n++), {{90}}}}));
    return s;
  }
  std::vector<std::string> files(const std::string& folder) const {
    return testing_support::file_names(dir_ / folder);
  }
};

TEST_F(ReportNamesTest, ALongExamNameShortensTheSharedPartAndKeepsEveryClass) {
  std::string exam;
  for (int i = 0; i < 80; ++i) exam += "期";  // 240 bytes: longer than a file name allows
  open_school(school(exam, {"一班", "二班", "三班"}), true);
  reports::clsRptGradeList().RptGradeList();
  std::vector<std::string> got = files(report_util::path_component(exam));
  ASSERT_EQ(got.size(), 3u);
  for (const char* cls : {"一班", "二班", "三班"}) {
    auto hit = std::find_if(got.begin(), got.end(), [&](const std::string& f) {
      return f.find(std::string("（") + cls + "）成绩表.xlsx") != std::string::npos;
    });
    ASSERT_NE(hit, got.end()) << cls;
    EXPECT_LE(hit->size(), 205u);
    EXPECT_EQ(hit->rfind("青山中学期期", 0), 0u) << *hit;
    EXPECT_NE(hit->find("…"), std::string::npos) << *hit;
  }
}

TEST_F(ReportNamesTest, ClassNamesThatCleanToOneFileNameStopTheRunClearly) {
  open_school(school("期中", {"高一1班", "高一<1>班"}), true);
  EXPECT_THROW(
      {
        try {
          reports::clsRptGradeList().RptGradeList();
        } catch (const host::HostError& e) {
          EXPECT_NE(std::string(e.what()).find("会存成同一个文件"), std::string::npos) << e.what();
          throw;
        }
      },
      host::HostError);
  // The first class's report is complete and was not replaced by the second.
  ASSERT_EQ(files("期中").size(), 1u);
}

TEST(ReportFileComponent, ShortensSharedPartThenEnds) {
  std::string unit(150, 'u'), exam(60, 'e');
  std::string a = report_util::report_file_component(unit + exam + "（一班）成绩表", {unit + exam});
  EXPECT_LE(a.size(), 200u);
  EXPECT_NE(a.find("（一班）成绩表"), std::string::npos);
  // Nothing shared to shorten: the start and the end stay.
  std::string b = report_util::report_file_component(std::string(300, 'x') + "尾", {});
  EXPECT_LE(b.size(), 200u);
  EXPECT_EQ(b.substr(b.size() - 3), "尾");
  EXPECT_EQ(report_util::report_file_component("短名", {"短"}), "短名");
}

}  // namespace
