// The calc and convert commands as the command line runs them.

#include <gtest/gtest.h>

#include <sstream>

#include "app/file_commands.hpp"
#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Value;

std::string make_book(const TempDir& dir) {
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& a = wb.sheet(0);
  wb.rename_sheet(a, "设置");
  engine::Sheet& b = wb.sheet(1);
  wb.rename_sheet(b, "高一(1)班");
  a.set_value(1, 1, Value(0.1));
  a.set_formula(1, 2, "=A1+0.2");
  a.set_value(2, 1, Value("tab\there\nnew\\line"));
  a.set_value(2, 2, Value::boolean(false));
  a.set_formula(3, 1, "=1/0");
  a.set_formula(3, 2, "='高一(1)班'!A1*3");
  b.set_value(1, 1, Value(1e20));
  wb.activate(b);
  std::string path = dir.path("book.xlsx");
  fileio::write_xlsx(wb, path);
  return path;
}

TEST(Commands, CalcPrintsRangesTabSeparated) {
  TempDir dir;
  std::string path = make_book(dir);
  std::ostringstream out, err;
  int rc = app::calc_command(path, {"'设置'!A1:C3", "A1", "设置!B3"}, out, err);
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_EQ(out.str(),
            "0.1\t0.3\t\n"
            "tab\\there\\nnew\\\\line\tFALSE\t\n"
            "#DIV/0!\t3E+20\t\n"
            "1E+20\n"
            "3E+20\n");
  EXPECT_EQ(err.str(), "");
}

TEST(Commands, CalcRefusesBadSheetRangeAndFile) {
  TempDir dir;
  std::string path = make_book(dir);
  struct Case {
    std::string file;
    std::vector<std::string> ranges;
    std::string message;
  } cases[] = {
      {path, {"无此表!A1"}, "错误：工作簿中没有名为“无此表”的工作表\n"},
      {path, {"设置!A0"}, "错误：区域“设置!A0”无效\n"},
      {dir.path("none.xlsx"),
       {"A1"},
       "错误：无法打开文件“" + dir.path("none.xlsx") + "”：文件不存在\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(app::calc_command(c.file, c.ranges, out, err), 1);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(Commands, ConvertRecalculatesAndWrites) {
  TempDir dir;
  std::string in = make_book(dir);
  std::string out_path = dir.path("out.xlsx");
  std::ostringstream err;
  EXPECT_EQ(app::convert_command(in, out_path, err), 0) << err.str();
  engine::Application app;
  auto wb = fileio::read_xlsx(app, out_path);
  EXPECT_EQ(wb->sheet(0).value(3, 2), Value(3e20));
  EXPECT_EQ(wb->active_sheet().name(), "高一(1)班");
  std::ostringstream err2;
  EXPECT_EQ(app::convert_command(in, dir.path("no/dir/x.xlsx"), err2), 1);
  EXPECT_NE(err2.str().find("无法保存文件"), std::string::npos);
}

}  // namespace
