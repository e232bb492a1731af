// Defined names of every scope: read as written, moved with the cells they name,
// renamed with their sheets, copied and dropped with sheet-local scope, written back.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

std::unique_ptr<engine::Workbook> load_names(engine::Application& app) {
  PackageSpec spec;
  spec.sheets.push_back({"成绩", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "", {}});
  spec.sheets.push_back({"Sheet 2", sheet_xml(""), "", {}});
  spec.workbook_extra =
      "<definedNames>"
      "<definedName name=\"分数\" comment=\"全年级 &amp; 各班\">成绩!$B$2:$B$40</definedName>"
      "<definedName name=\"班级\" localSheetId=\"1\" hidden=\"1\">'Sheet 2'!$A$1</definedName>"
      "<definedName name=\"_xlnm.Criteria\" localSheetId=\"0\">成绩!$D$1:$E$2</definedName>"
      "<definedName name=\"_xlnm.Extract\" localSheetId=\"0\">成绩!$G$1</definedName>"
      "<definedName name=\"外部\">[1]Sheet1!$A$1</definedName>"
      "<definedName name=\"运行\" function=\"1\" vbProcedure=\"1\" xr:uid=\"{1}\">#REF!"
      "</definedName>"
      "</definedNames>";
  return fileio::read_xlsx_data(app, make_package(spec), "names.xlsx");
}

const engine::DefinedName& named(const engine::Workbook& wb, const std::string& name,
                                 engine::SheetId sheet = engine::kNoSheet) {
  for (const auto& n : wb.defined_names)
    if (n.name == name && n.sheet == sheet) return n;
  throw std::runtime_error("no name " + name);
}

TEST(DefinedNames, KeptAsWrittenAndWrittenBack) {
  engine::Application app;
  auto wb = load_names(app);
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  const engine::SheetId first = wb->sheet(0).id(), second = wb->sheet(1).id();
  ASSERT_EQ(wb->defined_names.size(), 6u);
  EXPECT_EQ(named(*wb, "分数").attributes,
            (std::vector<std::pair<std::string, std::string>>{{"comment", "全年级 & 各班"}}));
  EXPECT_EQ(named(*wb, "班级", second).attributes,
            (std::vector<std::pair<std::string, std::string>>{{"hidden", "1"}}));
  // An attribute of another namespace is not the name's own and is not kept.
  EXPECT_EQ(named(*wb, "运行").attributes, (std::vector<std::pair<std::string, std::string>>{
                                               {"function", "1"}, {"vbProcedure", "1"}}));
  EXPECT_EQ(named(*wb, "_xlnm.Criteria", first).refers_to, "成绩!$D$1:$E$2");

  TempDir dir;
  const std::string path = dir.path("names.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  ASSERT_EQ(back->defined_names.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& a = wb->defined_names[i];
    const auto& b = named(*back, a.name,
                          a.sheet == engine::kNoSheet ? engine::kNoSheet
                          : a.sheet == first          ? back->sheet(0).id()
                                                      : back->sheet(1).id());
    EXPECT_EQ(b.refers_to, a.refers_to) << a.name;
    EXPECT_EQ(b.attributes, a.attributes) << a.name;
  }
  // A name seen from its sheet is its local one.
  EXPECT_EQ(back->find_name("班级", back->sheet(1).id())->refers_to, "'Sheet 2'!$A$1");
  EXPECT_EQ(back->find_name("班级", back->sheet(0).id()), nullptr);
}

TEST(DefinedNames, FollowEditsRenamesAndSheetCopies) {
  engine::Application app;
  auto wb = load_names(app);
  engine::Sheet& scores = wb->sheet(0);
  engine::Sheet& other = wb->sheet(1);
  scores.insert_rows(1, 2);
  scores.delete_columns(1, 1);
  scores.insert_rows_before({{10, 1}});
  scores.delete_row_set({3});
  EXPECT_EQ(named(*wb, "分数").refers_to, "成绩!$A$3:$A$42");
  EXPECT_EQ(named(*wb, "_xlnm.Criteria", scores.id()).refers_to, "成绩!$C$3:$D$3");
  EXPECT_EQ(named(*wb, "外部").refers_to, "[1]Sheet1!$A$1");  // kept as the file had it

  wb->rename_sheet(scores, "期中 成绩");
  EXPECT_EQ(named(*wb, "分数").refers_to, "'期中 成绩'!$A$3:$A$42");
  EXPECT_EQ(named(*wb, "班级", other.id()).refers_to, "'Sheet 2'!$A$1");

  engine::Sheet& copy = wb->copy_sheet(other, nullptr);
  EXPECT_EQ(named(*wb, "班级", copy.id()).refers_to, "'Sheet 2 (2)'!$A$1");
  EXPECT_EQ(named(*wb, "班级", copy.id()).attributes, named(*wb, "班级", other.id()).attributes);

  wb->delete_sheet(scores);  // its local names go; others naming it lose their cells
  EXPECT_EQ(named(*wb, "分数").refers_to, "#REF!");
  for (const auto& n : wb->defined_names) EXPECT_NE(n.name, "_xlnm.Criteria");

  TempDir dir;
  const std::string path = dir.path("edited.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(named(*back, "班级", back->sheet(1).id()).refers_to, "'Sheet 2 (2)'!$A$1");
}

}  // namespace
