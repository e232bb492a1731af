// The content fingerprint decides whether a command changed the workbook: every edit of
// a cell must show in it, and undoing the edit must give the fingerprint back.

#include "engine/fingerprint.hpp"

#include <functional>

#include "engine/formula/ast.hpp"
#include "engine/formula/shapes.hpp"
#include "engine_fixture.hpp"

namespace engine_test {
namespace {

using engine::Rect;
using engine::Sheet;
using engine::Value;

class Fingerprint : public EngineTest {
 protected:
  std::uint64_t fp() { return engine::content_fingerprint(*wb); }
};

TEST_F(Fingerprint, EveryKindOfCellEditShowsAndItsUndoDoesNot) {
  type(*s1, "A1", {{"1", "甲", "=A1+1", "TRUE"}, {"2", "乙", "=A2+1", "FALSE"}});
  s1->set_value(3, 1, Value::error(engine::ErrorCode::NA));
  struct Case {
    const char* what;
    std::function<void(Sheet&)> edit, undo;
    Sheet* on = nullptr;  // the first sheet unless given
  };
  const Case cases[] = {
      {"number", [](Sheet& s) { s.set_input(1, 1, "3"); },
       [](Sheet& s) { s.set_input(1, 1, "1"); }},
      {"text", [](Sheet& s) { s.set_input(1, 2, "乙"); },
       [](Sheet& s) { s.set_input(1, 2, "甲"); }},
      {"formula", [](Sheet& s) { s.set_formula(1, 3, "=A1+2"); },
       [](Sheet& s) { s.set_formula(1, 3, "=A1+1"); }},
      {"formula moved a row", [](Sheet& s) { s.set_formula(1, 3, "=A2+1"); },
       [](Sheet& s) { s.set_formula(1, 3, "=A1+1"); }},
      {"boolean", [](Sheet& s) { s.set_input(1, 4, "FALSE"); },
       [](Sheet& s) { s.set_input(1, 4, "TRUE"); }},
      {"error", [](Sheet& s) { s.set_value(3, 1, Value::error(engine::ErrorCode::Div0)); },
       [](Sheet& s) { s.set_value(3, 1, Value::error(engine::ErrorCode::NA)); }},
      {"style",
       [](Sheet& s) { s.modify_style(Rect::cell(1, 1), [](auto& st) { st.font.bold = true; }); },
       [](Sheet& s) { s.modify_style(Rect::cell(1, 1), [](auto& st) { st.font.bold = false; }); }},
      {"texts of one row swapped",
       [](Sheet& s) { s.set_input(2, 1, "乙"), s.set_input(2, 2, "2"); },
       [](Sheet& s) { s.set_input(2, 1, "2"), s.set_input(2, 2, "乙"); }},
      {"value moved to the next row",
       [](Sheet& s) { s.clear_contents(Rect::cell(2, 1)), s.set_input(4, 1, "2"); },
       [](Sheet& s) { s.clear(Rect::cell(4, 1)), s.set_input(2, 1, "2"); }},
      {"cell of the second sheet", [](Sheet& s) { s.set_input(1, 1, "x"); },
       [](Sheet& s) { s.clear(Rect::cell(1, 1)); }, s2},
  };
  const std::uint64_t before = fp();
  for (const Case& c : cases) {
    Sheet& s = c.on ? *c.on : *s1;
    c.edit(s);
    EXPECT_NE(fp(), before) << c.what;
    c.undo(s);
    EXPECT_EQ(fp(), before) << c.what;
  }
}

TEST_F(Fingerprint, WorkingSheetThatCameAndWentLeavesItAsItWas) {
  type(*s1, "A1", {{"1", "=A1*2"}});
  const std::uint64_t before = fp();
  Sheet& work = wb->add_sheet(nullptr, "临时");
  work.set_input(1, 1, "x");
  EXPECT_NE(fp(), before);
  wb->delete_sheet(work);
  EXPECT_EQ(fp(), before);
}

TEST(FormulaHash, ACopyComputesItsOwnHash) {
  engine::formula::Formula f;
  f.nodes.resize(1);
  f.nodes[0].number = 1;
  const std::uint64_t first = engine::formula::shape_hash(f);
  engine::formula::Formula copy = f;
  copy.nodes[0].number = 2;
  EXPECT_NE(engine::formula::shape_hash(copy), first);
  EXPECT_EQ(engine::formula::shape_hash(f), first);
  copy = f;
  EXPECT_EQ(engine::formula::shape_hash(copy), first);
}

}  // namespace
}  // namespace engine_test
