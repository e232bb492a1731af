// A workbook using every part of the model, written and read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

TEST(RoundTrip, EveryFeatureSurvivesWriteAndRead) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  build_feature_workbook(wb);
  std::string path = dir.path("all.xlsx");
  fileio::save_workbook(wb, path);
  EXPECT_TRUE(wb.saved);
  EXPECT_EQ(wb.name(), "all.xlsx");

  auto back = fileio::read_xlsx(app, path);
  expect_same_workbook(wb, *back);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
}

}  // namespace
