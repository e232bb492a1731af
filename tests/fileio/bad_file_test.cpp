// Broken and hostile files: each is refused with an engine::Error that names the
// file and the problem, never a crash, hang or runaway allocation.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

PackageSpec one_sheet(const std::string& rows, const std::string& after = "") {
  PackageSpec spec;
  spec.sheets.push_back({"S", sheet_xml(rows, after), "", {}});
  return spec;
}

std::string without(const PackageSpec& spec, const std::string& entry) {
  auto e = package_entries(spec);
  std::erase_if(e, [&](const auto& p) { return p.first == entry; });
  return make_zip(e);
}

std::string with_entry(const PackageSpec& spec, const std::string& name, const std::string& data) {
  auto e = package_entries(spec);
  e.emplace_back(name, data);
  return make_zip(e);
}

std::string corrupted_stored_sheet() {
  auto e = package_entries(one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  std::string zip = make_zip(e, true);
  auto at = zip.find("<v>1</v>");
  zip[at + 3] = '2';  // still well-formed, but the CRC no longer matches
  return zip;
}

// Two parts of one name (the writer makes none: the second one's name is set in the
// bytes afterwards).
std::string duplicate_entry(const PackageSpec& spec) {
  auto e = package_entries(spec);
  e.emplace_back("xl/worksheets/sheet1.xmQ",
                 sheet_xml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"));
  std::string zip = make_zip(e, true);
  for (std::size_t at; (at = zip.find("sheet1.xmQ")) != std::string::npos;) zip[at + 9] = 'l';
  return zip;
}

struct BadCase {
  const char* what;
  std::string data;
  const char* reason;  // expected inside the parentheses of the message
  fileio::ReadLimits limits{};
};

TEST(BadFiles, EachIsRefusedWithItsReason) {
  PackageSpec good = one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  std::string good_zip = make_package(good);
  std::string big_rows;
  for (int r = 1; r <= 40000; ++r)
    big_rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\"><v>1</v></c></row>";
  PackageSpec dup;
  dup.sheets = {{"S", sheet_xml(""), "", {}}, {"s", sheet_xml(""), "", {}}};
  PackageSpec escaping = good;
  escaping.sheets[0].rels = {{"comments", "../../../../comments1.xml"}};

  std::string nested, long_value(5000, '7'), huge_comment = "<!--";
  for (int i = 0; i < 300; ++i) nested += "<x>";
  for (int i = 0; i < 300; ++i) nested += "</x>";
  long_value += "x";
  huge_comment += std::string(2u << 20, '>') + "-->";
  const std::string sheet1 = "xl/worksheets/sheet1.xml";
  const std::string markup_cap =
      sheet1 + " 含有超过 1 MB 的标记（标签、属性或注释），文件可能已损坏";

  std::vector<BadCase> cases = {
      {"not a zip", "just some text, not a package", "不是 zip 压缩文件或压缩包已损坏"},
      {"empty file", "", "压缩包是空的"},
      {"truncated", good_zip.substr(0, good_zip.size() / 2), "不是 zip 压缩文件或压缩包已损坏"},
      {"no content types", without(good, "[Content_Types].xml"), "缺少 [Content_Types].xml"},
      {"no workbook", without(good, "xl/workbook.xml"), "缺少工作簿部件 xl/workbook.xml"},
      {"no sheet part", without(good, "xl/worksheets/sheet1.xml"),
       "缺少工作表部件 xl/worksheets/sheet1.xml"},
      {"malformed sheet", make_package(one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")),
       "xl/worksheets/sheet1.xml 第 1 行 XML 格式错误（mismatched tag）"},
      {"text as number", make_package(one_sheet("<row r=\"1\"><c r=\"A1\"><v>abc</v></c></row>")),
       "xl/worksheets/sheet1.xml：单元格 A1 的数值“abc”无效"},
      {"column past the sheet",
       make_package(one_sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")),
       "xl/worksheets/sheet1.xml：单元格引用“XFE1”超出工作表范围"},
      {"row past the sheet", make_package(one_sheet("<row r=\"1048577\"><c><v>1</v></c></row>")),
       "xl/worksheets/sheet1.xml：行号 1048577 超出工作表范围"},
      {"garbage reference", make_package(one_sheet("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")),
       "xl/worksheets/sheet1.xml：单元格引用“1A”无效"},
      {"style out of range",
       make_package(one_sheet("<row r=\"1\"><c r=\"A1\" s=\"9\"><v>1</v></c></row>")),
       "xl/worksheets/sheet1.xml：样式序号 9 超出范围"},
      {"parent entry name", with_entry(good, "xl/../../evil.xml", "x"),
       "压缩包中有不安全的条目名称“xl/../../evil.xml”"},
      {"absolute entry name", with_entry(good, "/etc/evil.xml", "x"),
       "压缩包中有不安全的条目名称“/etc/evil.xml”"},
      {"two parts of one name", duplicate_entry(good),
       "压缩包中有两个同名的部件“xl/worksheets/sheet1.xml”，不同的程序会读出不同的内容，"
       "无法确定哪一个是真的"},
      {"two parts differing in case", with_entry(good, "XL/Worksheets/Sheet1.xml", "<x/>"),
       "压缩包中有两个同名的部件“XL/Worksheets/Sheet1.xml”，不同的程序会读出不同的内容，"
       "无法确定哪一个是真的"},
      {"entity expansion", "",  // made below
       "xl/worksheets/sheet1.xml 含有不允许的文档类型声明"},
      {"relationship out of the package", make_package(escaping),
       "xl/worksheets/_rels/sheet1.xml.rels：关系目标“../../../../comments1.xml”指向压缩包之外"},
      {"duplicate sheet names", make_package(dup), "工作表名称“s”重复"},
      {"corrupt entry", corrupted_stored_sheet(), "部件 xl/worksheets/sheet1.xml 已损坏，无法解压"},
      {"part inflates past the limit",
       make_package(one_sheet(big_rows)),
       "部件 xl/worksheets/sheet1.xml 解压后超过 1 MiB",
       {1u << 20, 1u << 30}},
      {"deep nesting", make_package(one_sheet("<row r=\"1\">" + nested + "</row>")),
       "xl/worksheets/sheet1.xml 的元素嵌套超过 256 层，文件可能已损坏"},
      {"huge attribute value",
       make_package(one_sheet("<row r=\"1\" spans=\"" + std::string(2u << 20, '1') + "\"/>")),
       markup_cap.c_str()},
      {"huge element name", make_package(one_sheet("<" + std::string(2u << 20, 'r') + "/>")),
       markup_cap.c_str()},
      {"huge comment full of '>'", make_package(one_sheet(huge_comment)), markup_cap.c_str()},
      {"long value quoted briefly",
       make_package(one_sheet("<row r=\"1\"><c r=\"A1\"><v>" + long_value + "</v></c></row>")),
       "xl/worksheets/sheet1.xml：单元格 A1 的数值“"
       "7777777777777777777777777777777777777777777777777777777777777777777777777777777777777777"
       "777777777777…”无效"},
      {"huge row number as written",
       make_package(one_sheet("<row r=\"99999999999999999999\"><c><v>1</v></c></row>")),
       "xl/worksheets/sheet1.xml：行号 99999999999999999999 超出工作表范围"},
      {"package inflates past the limit",
       make_package(one_sheet(big_rows)),
       "解压后的总大小超过 1 MiB",
       {64u << 20, 1u << 20}},
  };
  {
    auto e = package_entries(good);
    auto sheet = std::find_if(e.begin(), e.end(),
                              [](const auto& p) { return p.first == "xl/worksheets/sheet1.xml"; });
    ASSERT_NE(sheet, e.end());
    sheet->second =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
        "\"&lol;&lol;&lol;&lol;\">]><worksheet><sheetData>&lol2;</sheetData></worksheet>";
    std::find_if(cases.begin(), cases.end(), [](const BadCase& c) {
      return std::string(c.what) == "entity expansion";
    })->data = make_zip(e);
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Application app;
    try {
      fileio::read_xlsx_data(app, c.data, "坏.xlsx", c.limits);
      ADD_FAILURE() << "accepted";
    } catch (const engine::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("无法打开文件“坏.xlsx”：不是有效的 xlsx 文件（") + c.reason + "）");
    }
  }
}

TEST(BadFiles, MissingFilesAndFoldersAreNamed) {
  TempDir dir;
  engine::Application app;
  std::string missing = dir.path("无.xlsx");
  try {
    fileio::read_xlsx(app, missing);
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()), "无法打开文件“" + missing + "”：文件不存在");
  }
  try {
    fileio::read_xlsx(app, dir.root().string());
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(std::string(e.what()), "无法打开文件“" + dir.root().string() + "”：这是一个文件夹");
  }
  std::string junk = dir.path("junk.xlsx");
  write_file(junk, "PK\x03\x04 not really");
  EXPECT_THROW(
      {
        try {
          fileio::read_xlsx(app, junk);
        } catch (const engine::Error& e) {
          EXPECT_NE(std::string(e.what()).find("“" + junk + "”：不是有效的 xlsx 文件"),
                    std::string::npos);
          throw;
        }
      },
      engine::Error);
  EXPECT_EQ(app.workbook_count(), 0u);
}

// The declared dimension is a hint of other writers; allocating by it would let
// a tiny file claim gigabytes.
TEST(BadFiles, HugeDeclaredDimensionCostsNothing) {
  PackageSpec spec;
  spec.sheets.push_back({"S",
                         sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", "",
                                   "<dimension ref=\"A1:XFD1048576\"/>"),
                         "",
                         {}});
  engine::Application app;
  auto start = std::chrono::steady_clock::now();
  auto wb = fileio::read_xlsx_data(app, make_package(spec), "dim.xlsx");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(wb->sheet(0).used_range(), engine::Rect::cell(1, 1));
}

}  // namespace
