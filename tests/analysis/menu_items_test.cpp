// The three menu items run the analyses through their macros and the class table.
#include <gtest/gtest.h>

#include "analysis/analysis_fixture.hpp"
#include "app/command_frame.hpp"

namespace {

using analysis_test::AnalysisTest;
using analysis_test::small_school;
namespace fs = std::filesystem;

TEST_F(AnalysisTest, MenuItemsWriteTheirWorkbooksAndDropTheResultSheet) {
  open_school(small_school(), true);
  // A result sheet left by an earlier run does not stop any of them.
  book_->add_sheet().set_name("report");
  app::run_item(host_, "学科分析报表");
  app::run_item(host_, "单位分析报表");
  app::run_item(host_, "班级分析报表");
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(files().size(), 2u + 1u + 3u);
  for (const char* cls : {"一班", "二班", "三班"}) EXPECT_TRUE(fs::exists(report_file(cls)));
  for (const char* subject : {"语文", "物理"}) EXPECT_TRUE(fs::exists(report_file(subject)));
  EXPECT_TRUE(fs::exists(report_file()));
  for (const char* gone : {"report", "综合分析 (2)", "rptclass"})
    EXPECT_EQ(book_->find_sheet(gone), nullptr) << gone;
}

}  // namespace
