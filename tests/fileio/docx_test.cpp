// The .docx writer: a package word processors accept, with the table, borders,
// font, margins and text columns asked for.

#include <gtest/gtest.h>

#include "fileio/docx_writer.hpp"
#include "fileio/test_util.hpp"

namespace {

TEST(Docx, PackageHoldsTableBordersFontAndColumns) {
  fileio::DocxDocument doc;
  doc.cells = {{"高一(1)班\n张三", "a<b&c"}, {"李四"}};
  doc.font_name = "黑体";
  doc.font_size = 14;
  doc.margin_left = 36;
  doc.columns = 4;
  doc.column_spacing = 18;
  doc.inside_horizontal = {fileio::DocxLine::Dashed, 8, 0xFF0000};
  doc.inside_vertical = {fileio::DocxLine::None, 4, 0};
  doc.bottom = {fileio::DocxLine::Double, 12, 0x0000FF};
  TempDir dir;
  std::string path = dir.path("labels.docx");
  fileio::write_docx(doc, path);
  std::map<std::string, std::string> parts;
  for (auto& [name, data] : unzip(path)) parts[name] = data;
  ASSERT_TRUE(parts.count("[Content_Types].xml"));
  ASSERT_TRUE(parts.count("_rels/.rels"));
  const std::string& d = parts["word/document.xml"];
  EXPECT_NE(d.find("<w:cols w:num=\"4\" w:space=\"360\""), std::string::npos);
  EXPECT_NE(d.find("w:left=\"720\""), std::string::npos);
  EXPECT_NE(d.find("<w:insideH w:val=\"dashed\" w:sz=\"8\" w:space=\"0\" w:color=\"FF0000\"/>"),
            std::string::npos);
  EXPECT_NE(d.find("<w:insideV w:val=\"none\"/>"), std::string::npos);
  EXPECT_NE(d.find("<w:bottom w:val=\"double\" w:sz=\"12\" w:space=\"0\" w:color=\"0000FF\"/>"),
            std::string::npos);
  EXPECT_NE(d.find("高一(1)班</w:t><w:br/><w:t xml:space=\"preserve\">张三"), std::string::npos);
  EXPECT_NE(d.find("a&lt;b&amp;c"), std::string::npos);
  // Short rows are padded, so every row has both cells.
  auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (auto at = d.find(s); at != std::string::npos; at = d.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<w:tc>"), 4u);
  EXPECT_EQ(count("<w:gridCol "), 2u);
  const std::string& st = parts["word/styles.xml"];
  EXPECT_NE(st.find("w:eastAsia=\"黑体\""), std::string::npos);
  EXPECT_NE(st.find("<w:sz w:val=\"28\"/>"), std::string::npos);
}

TEST(Docx, ControlCharactersAndBadBytesStillMakeAWellFormedDocument) {
  fileio::DocxDocument doc;
  doc.cells = {
      {"a\vb\x01"
       "c",
       "d\xFF"
       "e"}};
  TempDir dir;
  std::string path = dir.path("labels.docx");
  fileio::write_docx(doc, path);  // the package check refuses a part that does not parse
  std::map<std::string, std::string> parts;
  for (auto& [name, data] : unzip(path)) parts[name] = data;
  const std::string& d = parts["word/document.xml"];
  EXPECT_NE(d.find(">a b c<"), std::string::npos);
  EXPECT_NE(d.find(">d\xEF\xBF\xBD"
                   "e<"),
            std::string::npos);
}

TEST(Docx, FailedSaveNamesThePath) {
  TempDir dir;
  std::string path = dir.path("missing/labels.docx");
  try {
    fileio::write_docx({}, path);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()), "无法保存文件“" + path + "”：文件夹不存在");
  }
}

}  // namespace
