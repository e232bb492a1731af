// Reports run as commands, their files finished in the background, are the files the
// same reports write one after another.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/command_frame.hpp"
#include "fileio/zip_archive.hpp"
#include "reports/rpt_grade_list.hpp"
#include "reports/rpt_stu_grade_bar.hpp"
#include "support/school_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Every part of every report file, but the creation time.
std::map<std::string, std::string> report_parts(const fs::path& folder) {
  std::map<std::string, std::string> parts;
  for (auto& e : fs::directory_iterator(folder)) {
    const std::string file = e.path().filename().string();
    auto zip = fileio::ZipReader::open_file(e.path().string());
    for (const std::string& name : zip->names())
      if (name != "docProps/core.xml") parts[file + ":" + name] = zip->read(name);
  }
  return parts;
}

class BackgroundSaveTest : public testing_support::SchoolTest {};

TEST_F(BackgroundSaveTest, ReportsAsCommandsWriteTheSameFilesAsOneAfterAnother) {
  tmpl::DemoOptions o;
  o.classes = 12;
  o.students = 30;
  const tmpl::DemoSchool school = tmpl::make_demo_school(o);
  const char* reports[] = {"scorvane.clsRptGradeList.RptGradeList",
                           "scorvane.clsRptStuGradeBar.RptStuGradeBar"};
  open_school(school, true);
  const fs::path folder = dir_ / school.exam;

  reports::clsRptGradeList().RptGradeList();
  reports::clsRptStuGradeBar().RptStuGradeBar();
  const std::map<std::string, std::string> one_by_one = report_parts(folder);
  ASSERT_GT(one_by_one.size(), 12u * 3);
  fs::remove_all(folder);

  for (const char* r : reports) app::run_item(host_, r);
  EXPECT_EQ(report_parts(folder), one_by_one);
}

}  // namespace
