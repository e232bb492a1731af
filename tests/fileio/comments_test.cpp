// Comments' rich text (runs in their own fonts, given up for plain text once the
// comment's text is changed), their boxes' sizes and whether they show, through a save.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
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

// Threaded comments as a spreadsheet program of 2019 and later writes them: the
// discussion in its own part, a note standing for each thread in the comments part
// (its author "tc=" and the thread's id), the people in the workbook's persons part.
PackageSpec threads_package() {
  const std::string tc = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩",
       sheet_xml("<row r=\"2\"><c r=\"A2\"><v>90</v></c></row><row r=\"3\"><c r=\"A3\">"
                 "<v>80</v></c></row>"),
       "",
       {{"comments", "../comments1.xml"},
        {"../../../microsoft/2017/threadedComment", "../threadedComments/threadedComment1.xml"}}});
  spec.extra_workbook_rels = {{"../../../microsoft/2017/person", "persons/person.xml"}};
  spec.extra_parts = {
      {"xl/comments1.xml",
       "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
       "<author>tc={T-1}</author><author>tc={T-2}</author></authors><commentList>"
       "<comment ref=\"A2\" authorId=\"0\"><text><t>[会话式批注] 缺考？ 回复: 已补考</t></text>"
       "</comment><comment ref=\"A3\" authorId=\"1\"><text><t>[会话式批注] 核对</t></text>"
       "</comment></commentList></comments>"},
      {"xl/threadedComments/threadedComment1.xml",
       "<ThreadedComments xmlns=\"" + tc +
           "\" xmlns:x=\"http://schemas.openxmlformats.org/"
           "spreadsheetml/2006/main\"><threadedComment ref=\"A2\" dT=\"2024-03-01T08:00:00.00\" "
           "personId=\"{P-1}\" id=\"{T-1}\"><text>缺考？</text></threadedComment><threadedComment "
           "ref=\"A2\" dT=\"2024-03-01T09:00:00.00\" personId=\"{P-2}\" id=\"{R-1}\" "
           "parentId=\"{T-1}\"><text>已补考</text></threadedComment><threadedComment ref=\"A3\" "
           "dT=\"2024-03-02T08:00:00.00\" personId=\"{P-1}\" id=\"{T-2}\"><text>核对</text>"
           "</threadedComment></ThreadedComments>"},
      {"xl/persons/person.xml",
       "<personList xmlns=\"" + tc +
           "\"><person displayName=\"王老师\" id=\"{P-1}\" "
           "userId=\"wang\" providerId=\"None\"/><person displayName=\"李老师\" id=\"{P-2}\" "
           "userId=\"li\" providerId=\"None\"/></personList>"}};
  return spec;
}

TEST(Comments, ThreadsFollowTheirNotesThroughEdits) {
  engine::Application app;
  // The builder writes relationship types under the package's own base: point the two
  // at the types that program uses.
  auto wb = fileio::read_xlsx_data(
      app,
      patched_package(threads_package(),
                      "http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/../../../microsoft/2017/",
                      "http://schemas.microsoft.com/office/2017/10/relationships/"),
      "threads.xlsx");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  ASSERT_EQ(s.threaded_comments.comments.size(), 3u);
  s.sort({2, 1, 3, 1}, engine::SortSpec{{{1, engine::SortOrder::Ascending}}});  // 80 above 90
  s.insert_rows(1, 2);
  ASSERT_TRUE(s.comments().count({4, 1}));  // 80's note, two rows down

  TempDir dir;
  const std::string path = dir.path("threads.xlsx");
  fileio::save_workbook(*wb, path);
  auto entries = unzip(path);
  const std::string threads = entry_data(entries, "xl/threadedComments/threadedComment1.xml");
  EXPECT_NE(
      threads.find("ref=\"A5\" dT=\"2024-03-01T08:00:00.00\" personId=\"{P-1}\" id=\"{T-1}\""),
      std::string::npos)
      << threads;
  EXPECT_NE(threads.find("ref=\"A5\" dT=\"2024-03-01T09:00:00.00\""), std::string::npos);
  EXPECT_NE(threads.find("ref=\"A4\" dT=\"2024-03-02T08:00:00.00\""), std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/worksheets/_rels/sheet1.xml.rels")
                .find("Type=\"http://schemas.microsoft.com/office/2017/10/relationships/"
                      "threadedComment\" Target=\"/xl/threadedComments/threadedComment1.xml\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "xl/_rels/workbook.xml.rels")
                .find("Type=\"http://schemas.microsoft.com/office/2017/10/relationships/person\" "
                      "Target=\"/xl/persons/person.xml\""),
            std::string::npos);
  EXPECT_NE(entry_data(entries, "[Content_Types].xml")
                .find("PartName=\"/xl/threadedComments/threadedComment1.xml\" "
                      "ContentType=\"application/vnd.ms-excel.threadedcomments+xml\""),
            std::string::npos);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).threaded_comments.comments.size(), 3u);

  // A thread goes with its note's row, its answers with it.
  back->sheet(0).delete_rows(5, 1);
  fileio::save_workbook(*back, path);
  const std::string left = entry_data(unzip(path), "xl/threadedComments/threadedComment1.xml");
  EXPECT_EQ(left.find("{T-1}"), std::string::npos) << left;
  EXPECT_NE(left.find("ref=\"A4\""), std::string::npos) << left;

  // Threads whose notes are not marked as theirs cannot be placed: reported.
  auto unmarked = fileio::read_xlsx_data(
      app,
      patched_package(threads_package(), "<author>tc={T-2}</author>", "<author>王老师</author>"),
      "threads.xlsx");
  EXPECT_EQ(unmarked->unkept_features, std::vector<std::string>{"会话式批注（工作表“成绩”）"});
}

}  // namespace
