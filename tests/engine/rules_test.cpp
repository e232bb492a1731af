// Data validation and conditional formats follow row and column edits like merges,
// with their formulas' references moving like those of cells.

#include "engine/workbook.hpp"
#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::ConditionalFormat;
using engine::ConditionalRule;
using engine::DataValidation;
using engine::Rect;

class RulesTest : public EngineTest {
 protected:
  void SetUp() override {
    DataValidation list;
    list.ranges = {{2, 2, 10, 2}};  // B2:B10
    list.kind = engine::ValidationKind::List;
    list.formula1 = "$D$1:$D$3";
    s1->add_validation(list);
    ConditionalFormat cf;
    cf.ranges = {{2, 3, 10, 3}};  // C2:C10
    ConditionalRule rule;
    rule.kind = engine::ConditionKind::Expression;
    rule.formulas = {"$B2>90"};
    rule.format.bold = true;
    cf.rules = {rule};
    s1->conditional_formats.push_back(cf);
  }
  const DataValidation& list() { return s1->validations.at(0); }
  const std::string& expression() { return s1->conditional_formats.at(0).rules.at(0).formulas[0]; }
};

TEST_F(RulesTest, RangesAndFormulasMoveWithRowAndColumnEdits) {
  s1->insert_rows(1, 2);
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{4, 2, 12, 2}}));
  EXPECT_EQ(list().formula1, "$D$3:$D$5");
  EXPECT_EQ(expression(), "$B4>90");

  s1->insert_rows(6, 1);  // inside the ranges: they grow
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{4, 2, 13, 2}}));
  EXPECT_EQ(s1->conditional_formats[0].ranges, (std::vector<Rect>{{4, 3, 13, 3}}));

  s1->delete_columns(1, 1);
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{4, 1, 13, 1}}));
  EXPECT_EQ(list().formula1, "$C$3:$C$5");
  EXPECT_EQ(expression(), "$A4>90");

  s1->delete_rows(4, 3);  // the top rows of the ranges go
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{4, 1, 10, 1}}));
  EXPECT_EQ(expression(), "$A4>90");

  s1->delete_rows(1, 20);  // every cell of the rules goes, so do the rules
  EXPECT_TRUE(s1->validations.empty());
  EXPECT_TRUE(s1->conditional_formats.empty());
}

TEST_F(RulesTest, BatchRowEditsOfASheetWithoutFormulasKeepRulesRightToo) {
  s1->delete_row_set({1, 3});
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{1, 2, 8, 2}}));
  s1->insert_rows_before({{1, 2}});
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{3, 2, 10, 2}}));
}

TEST_F(RulesTest, NewValidationReplacesTheOldOnItsCellsAndCopiesAndRenamesKeepRules) {
  DataValidation yes_no;
  yes_no.ranges = {{5, 1, 6, 3}};  // A5:C6 cuts B5:B6 out of B2:B10
  yes_no.kind = engine::ValidationKind::List;
  yes_no.formula1 = "\"是,否\"";
  s1->add_validation(yes_no);
  ASSERT_EQ(s1->validations.size(), 2u);
  EXPECT_EQ(list().ranges, (std::vector<Rect>{{2, 2, 4, 2}, {7, 2, 10, 2}}));

  DataValidation other_sheet;
  other_sheet.ranges = {{1, 1, 1, 1}};
  other_sheet.kind = engine::ValidationKind::List;
  other_sheet.formula1 = "Sheet1!$D$1:$D$3";
  s2->add_validation(other_sheet);
  wb->rename_sheet(*s1, "名单");
  EXPECT_EQ(s2->validations[0].formula1, "名单!$D$1:$D$3");
  s1->insert_rows(1, 1);
  EXPECT_EQ(s2->validations[0].formula1, "名单!$D$2:$D$4");

  engine::Sheet& copy = wb->copy_sheet(*s1, nullptr);
  EXPECT_EQ(copy.validations, s1->validations);
  EXPECT_EQ(copy.conditional_formats, s1->conditional_formats);
}

// A sheet copy's rules, extension rules and sparklines that name their own sheet name
// the copy, as its cells' formulas do; those naming another sheet stay.
TEST_F(RulesTest, ASheetCopysRulesNameTheCopy) {
  const std::string self = s1->name() + "!", other = s2->name() + "!";
  s1->conditional_formats[0].rules[0].formulas = {self + "$B2>" + other + "$A$1"};
  engine::ExtConditionalFormat ext;
  ext.ranges = {{2, 4, 10, 4}};
  ext.formulas = {self + "$E$1", other + "$E$1"};
  ext.xml = {"<a>", "</a><b>", "</b>"};
  s1->ext_conditional_formats.push_back(ext);
  engine::SparklineGroup group;
  group.date_range = self + "$A$1:$C$1";
  group.sparklines = {{self + "A2:C2", {2, 6}}, {other + "A2:C2", {3, 6}}};
  s1->sparkline_groups.push_back(group);

  engine::Sheet& copy = wb->copy_sheet(*s1, nullptr);
  const std::string mine = "'" + copy.name() + "'!";
  EXPECT_EQ(copy.conditional_formats[0].rules[0].formulas[0], mine + "$B2>" + other + "$A$1");
  EXPECT_EQ(copy.ext_conditional_formats[0].formulas,
            (std::vector<std::string>{mine + "$E$1", other + "$E$1"}));
  EXPECT_EQ(copy.sparkline_groups[0].date_range, mine + "$A$1:$C$1");
  EXPECT_EQ(copy.sparkline_groups[0].sparklines[0].source, mine + "A2:C2");
  EXPECT_EQ(copy.sparkline_groups[0].sparklines[1].source, other + "A2:C2");
  // The source keeps its own.
  EXPECT_EQ(s1->sparkline_groups[0].sparklines[0].source, self + "A2:C2");
  EXPECT_EQ(copy.validations, s1->validations);
}

}  // namespace
}  // namespace engine_test
