// A sheet's filter range: read, moved by row and column edits, written back.

#include <gtest/gtest.h>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"
#include "fileio/package_builder.hpp"
#include "fileio/test_util.hpp"

namespace {

using engine::Rect;

std::unique_ptr<engine::Workbook> load_filter(engine::Application& app, const std::string& xml) {
  PackageSpec spec;
  spec.sheets.push_back(
      {"成绩", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", xml), "", {}});
  spec.workbook_extra =
      "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
      "hidden=\"1\">成绩!$B$2:$E$20</definedName></definedNames>";
  return fileio::read_xlsx_data(app, make_package(spec), "filter.xlsx");
}

TEST(AutoFilter, RangeIsReadMovedAndWritten) {
  engine::Application app;
  auto wb = load_filter(app, "<autoFilter ref=\"B2:E20\"/>");
  EXPECT_TRUE(wb->unkept_features.empty()) << wb->unkept_features.front();
  engine::Sheet& s = wb->sheet(0);
  EXPECT_EQ(s.autofilter, (Rect{2, 2, 20, 5}));
  s.insert_rows(5, 3);     // inside: the range grows
  s.delete_columns(1, 2);  // the first filtered column goes with column B
  s.delete_rows(1, 1);     // above: the range moves up
  EXPECT_EQ(s.autofilter, (Rect{1, 1, 22, 3}));
  s.insert_rows_before({{1, 2}});
  s.delete_row_set({30});
  EXPECT_EQ(s.autofilter, (Rect{3, 1, 24, 3}));

  TempDir dir;
  const std::string path = dir.path("filter.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_TRUE(back->unkept_features.empty()) << back->unkept_features.front();
  EXPECT_EQ(back->sheet(0).autofilter, (Rect{3, 1, 24, 3}));
  EXPECT_TRUE(back->defined_names.empty());  // the filter's own name is the writer's to make

  s.delete_rows(1, 30);  // every row of the range
  EXPECT_FALSE(s.autofilter);
}

TEST(AutoFilter, CriteriaFollowTheirColumns) {
  engine::Application app;
  auto wb =
      load_filter(app,
                  "<autoFilter ref=\"B2:E20\"><filterColumn colId=\"1\"><filters>"
                  "<filter val=\"90\"/><filter val=\"a&amp;b\"/></filters></filterColumn>"
                  "<filterColumn colId=\"3\"><customFilters><customFilter operator=\"greaterThan\" "
                  "val=\"60\"/></customFilters></filterColumn></autoFilter>"
                  // A saved view's own filter is not the sheet's (and the view is not kept).
                  "<customSheetViews><customSheetView guid=\"{0}\"><autoFilter ref=\"A1:A3\">"
                  "<filterColumn colId=\"0\"><filters/></filterColumn></autoFilter>"
                  "</customSheetView></customSheetViews>");
  EXPECT_EQ(wb->unkept_features, std::vector<std::string>{"自定义视图（工作表“成绩”）"});
  engine::Sheet& s = wb->sheet(0);
  const std::string listed =
      "<filters><filter val=\"90\"></filter><filter val=\"a&amp;b\"></filter></filters>";
  const std::string above =
      "<customFilters><customFilter operator=\"greaterThan\" "
      "val=\"60\"></customFilter></customFilters>";
  EXPECT_EQ(s.filter_criteria,
            (std::vector<std::pair<std::int32_t, std::string>>{{1, listed}, {3, above}}));
  s.insert_columns(4, 2);  // between the two filtered columns (C and E)
  s.delete_columns(3, 1);  // the first filtered column
  s.insert_rows(1, 1);     // rows leave the columns alone
  EXPECT_EQ(s.autofilter, (Rect{3, 2, 21, 6}));
  EXPECT_EQ(s.filter_criteria, (std::vector<std::pair<std::int32_t, std::string>>{{4, above}}));

  TempDir dir;
  const std::string path = dir.path("criteria.xlsx");
  fileio::save_workbook(*wb, path);
  auto back = fileio::read_xlsx(app, path);
  EXPECT_EQ(back->sheet(0).autofilter, (Rect{3, 2, 21, 6}));
  EXPECT_EQ(back->sheet(0).filter_criteria, s.filter_criteria);
}

}  // namespace
