#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/demo_command.hpp"
#include "support/small_demo.hpp"
#include "template/demo_school.hpp"

namespace {

namespace fs = std::filesystem;

double total(const tmpl::DemoStudent& s) {
  double t = 0;
  for (auto& v : s.scores) t += v.value_or(0);
  return t;
}

TEST(DemoSchoolTest, CarriesTheCasesReportsMustHandle) {
  tmpl::DemoOptions o;
  o.classes = 4;
  o.students = 30;
  const tmpl::DemoSchool school = tmpl::make_demo_school(o);
  ASSERT_EQ(school.classes.size(), 4u);
  EXPECT_EQ(school.student_count(), 120);

  std::map<std::string, std::set<std::size_t>> classes_of;  // name -> classes
  std::map<std::pair<std::size_t, std::string>, int> in_class;
  std::map<double, int> totals;
  int missing = 0, absent = 0;
  for (std::size_t c = 0; c < school.classes.size(); ++c) {
    for (const auto& s : school.classes[c].students) {
      EXPECT_GE(s.name.size(), 6u) << s.name;  // surname and given name, two Han at least
      classes_of[s.name].insert(c);
      ++in_class[{c, s.name}];
      ++totals[total(s)];
      int blanks = 0;
      for (auto& v : s.scores) blanks += !v;
      if (blanks == static_cast<int>(s.scores.size()))
        ++absent;
      else
        missing += blanks;
    }
  }
  bool same_class_pair = false, cross_class_pair = false;
  for (auto& [key, n] : in_class) same_class_pair = same_class_pair || n >= 2;
  for (auto& [name, cs] : classes_of) cross_class_pair = cross_class_pair || cs.size() >= 2;
  // A real school tells its students apart within a class; one name in two classes
  // is two students.
  EXPECT_FALSE(same_class_pair);
  EXPECT_TRUE(cross_class_pair);
  EXPECT_EQ(absent, 1);
  EXPECT_GT(missing, 0);
  bool tie = false;
  for (auto& [t, n] : totals) tie = tie || (t > 0 && n >= 2);
  EXPECT_TRUE(tie);

  // Classes differ: the class means of the first subject are not all alike.
  std::set<long> means;
  for (const auto& c : school.classes) {
    double sum = 0;
    for (const auto& s : c.students) sum += s.scores[0].value_or(0);
    means.insert(std::lround(sum / static_cast<double>(c.students.size())));
  }
  EXPECT_GT(means.size(), 1u);

  // The seed makes it repeatable.
  const tmpl::DemoSchool again = tmpl::make_demo_school(o);
  EXPECT_EQ(again.classes[3].students[7].name, school.classes[3].students[7].name);
  EXPECT_EQ(again.classes[3].students[7].scores, school.classes[3].students[7].scores);
}

TEST(DemoCommandTest, WritesTheWorkbookAndEveryReport) {
  const fs::path dir = fs::temp_directory_path() / ("scorvane_demo_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  app::DemoCommandOptions o = testing_support::small_demo(dir.string());
  std::ostringstream out, err;
  ASSERT_EQ(app::demo_command(o, out, err), 0) << err.str();

  const fs::path folder = dir / "2024年春季期末考试";
  EXPECT_TRUE(fs::exists(dir / "成绩分析助手（演示）.xlsx"));
  for (const char* cls : {"高一(1)班", "高一(2)班", "高一(3)班"}) {
    EXPECT_TRUE(fs::exists(
        folder / (std::string("青山县第一中学2024年春季期末考试（") + cls + "）成绩表.xlsx")))
        << cls;
  }
  for (const char* file : {"青山县第一中学2024年春季期末考试学生成绩条.xlsx",
                           "青山县第一中学2024年春季期末考试考号座签.docx",
                           "青山县第一中学2024年春季期末考试（高一(2)班）成绩跟踪报表.xlsx",
                           "学生历次考试成绩单.xlsx"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  // One line for each file the run wrote, and nothing else written.
  std::size_t listed = 0;
  for (std::size_t at = 0; (at = out.str().find("已写入：", at)) != std::string::npos; ++at)
    ++listed;
  std::size_t reports = 0;
  for (auto& e : fs::recursive_directory_iterator(dir))
    reports += e.is_regular_file() && e.path().parent_path() != dir &&  // not the workbook
               e.path().parent_path().filename() != "备份";             // nor its backups
  EXPECT_EQ(listed, reports) << out.str();
  EXPECT_NE(out.str().find("已写入：" +
                           (folder / "青山县第一中学2024年春季期末考试学生成绩条.xlsx").string()),
            std::string::npos)
      << out.str();

  // A second run replaces its own output without a question, and tells the same.
  std::ostringstream again;
  EXPECT_EQ(app::demo_command(o, again, err), 0) << err.str();
  EXPECT_EQ(again.str(), out.str());

  // Bad options are refused before anything is written.
  o.dir = (dir / "bad").string();
  o.school.students = 100;
  EXPECT_EQ(app::demo_command(o, out, err), 2);
  EXPECT_FALSE(fs::exists(dir / "bad"));
  fs::remove_all(dir);
}

}  // namespace
