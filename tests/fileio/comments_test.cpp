// Comments' rich text (runs in their own fonts, given up for plain text once the
// comment's text is changed), their boxes' sizes and whether they show, through a save.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/test_util.hpp"
#include "fileio/zip_archive.hpp"

namespace {

TEST(Comments, RunsOfFontsBoxesAndVisibilitySurviveASave) {
  engine::Application app;
  engine::Workbook& wb = app.add_workbook();
  engine::Sheet& s = wb.sheet(0);
  const engine::Comment rich{
      "王老师:\n缺考 & 补考",
      "王老师",
      {{"<b/><sz val=\"9\"/><color rgb=\"FFFF0000\"/><rFont val=\"宋体\"/>", "王老师:"},
       {"<sz val=\"9\"/><rFont val=\"宋体\"/>", "\n缺考 & 补考"}}};
  s.set_comment(2, 3, rich);
  s.set_comment(4, 1, engine::Comment{"改过的批注", "", rich.runs});  // its runs no longer spell it
  s.set_comment(5, 1, engine::Comment{"普通批注", "", {}});
  engine::Comment shown{"一直显示", "教务处", {}};
  shown.visible = true;
  shown.width = 150;  // points, as a drawing sizes the box
  shown.height = 81;
  s.set_comment(7, 2, shown);

  TempDir dir;
  const std::string path = dir.path("comments.xlsx");
  fileio::save_workbook(wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  const auto& comments = back->sheet(0).comments();
  EXPECT_EQ(comments.at({2, 3}), rich);
  EXPECT_EQ(comments.at({4, 1}), (engine::Comment{"改过的批注", "", {}}));
  EXPECT_EQ(comments.at({5, 1}), (engine::Comment{"普通批注", "", {}}));
  EXPECT_EQ(comments.at({7, 2}), shown);
  const std::string xml = fileio::ZipReader::open_file(path)->read("xl/comments1.xml");
  EXPECT_NE(xml.find("<r><rPr><b/><sz val=\"9\"/><color rgb=\"FFFF0000\"/><rFont val=\"宋体\"/>"
                     "</rPr><t xml:space=\"preserve\">王老师:</t></r>"),
            std::string::npos)
      << xml;
}

}  // namespace
