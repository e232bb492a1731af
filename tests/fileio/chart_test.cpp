// Native column charts written into the package, readable by other programs.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"

namespace {

TEST(Charts, ColumnChartIsWrittenWithItsSeriesAndReferenceBar) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  wb.rename_sheet(s, "高一 成绩");  // a name that needs quoting in a reference
  const char* classes[] = {"一班", "二班", ""};
  const double averages[] = {81.5, 77.25, 79.4};
  for (int i = 0; i < 3; ++i) {
    if (*classes[i]) s.set_value(2 + i, 1, engine::Value(classes[i]));
    s.set_value(2 + i, 2, engine::Value(averages[i]));
    s.set_value(2 + i, 3, engine::Value(averages[i] - 10));
  }
  engine::Chart chart;
  chart.title = "语文各班平均分";
  chart.category_axis_title = "班级";
  chart.value_axis_title = "平均分";
  chart.anchor = {2, 6};
  chart.data_labels = true;
  chart.series.push_back({"平均分", {2, 1, 4, 1}, {2, 2, 4, 2}, 2, "校平均 79.4"});
  chart.series.push_back({"上次", {2, 1, 4, 1}, {2, 3, 4, 3}, -1, ""});
  s.charts.push_back(chart);
  const std::string path = dir.path("chart.xlsx");
  fileio::save_workbook(wb, path);

  const auto entries = unzip(path);
  const std::string xml = entry_data(entries, "xl/charts/chart1.xml");
  ASSERT_FALSE(xml.empty());
  for (const char* want :
       {"<c:barDir val=\"col\"/>", "<c:f>'高一 成绩'!$A$2:$A$4</c:f>",
        "<c:f>'高一 成绩'!$B$2:$B$4</c:f>", "<c:f>'高一 成绩'!$C$2:$C$4</c:f>", "<c:v>平均分</c:v>",
        "<c:v>上次</c:v>", "语文各班平均分", "<a:t>班级</a:t>", "<c:dPt><c:idx val=\"2\"/>",
        "校平均 79.4", "<c:v>77.25</c:v>"})
    EXPECT_NE(xml.find(want), std::string::npos) << want;
  // Placed over the sheet from F2.
  const std::string drawing = entry_data(entries, "xl/drawings/drawing1.xml");
  EXPECT_NE(drawing.find("<xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/worksheets/_rels/sheet1.xml.rels").find("drawing1.xml"),
            std::string::npos);

  // The cells read back as they were; the reader names what it does not keep.
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).value(3, 2), engine::Value(77.25));
}

TEST(Charts, ControlCharactersInChartTextsBecomeSpaces) {
  TempDir dir;
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  s.set_value(1, 1, engine::Value(1.0));
  s.set_value(2, 1, engine::Value(2.0));
  engine::Chart chart;
  chart.title = "标题\v二";
  chart.category_axis_title = "班\x01级";
  chart.series.push_back({"系\x1b列", {1, 1, 2, 1}, {1, 1, 2, 1}, 1, "参\x0c考"});
  s.charts.push_back(chart);
  const std::string path = dir.path("chart.xlsx");
  fileio::save_workbook(wb, path);  // the package check refuses a part that does not parse
  const std::string xml = entry_data(unzip(path), "xl/charts/chart1.xml");
  for (const char* want : {"标题 二", "班 级", "系 列", "参 考"})
    EXPECT_NE(xml.find(want), std::string::npos) << want;
}

TEST(Charts, SheetCopyKeepsItsCharts) {
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Chart chart;
  chart.series.push_back({"a", {1, 1, 2, 1}, {1, 2, 2, 2}, -1, ""});
  wb.sheet(0).charts.push_back(chart);
  engine::Sheet& copy = wb.copy_sheet(wb.sheet(0), nullptr);
  ASSERT_EQ(copy.charts.size(), 1u);
  EXPECT_EQ(copy.charts[0].series[0].values, (engine::Rect{1, 2, 2, 2}));
}

}  // namespace
