#include "engine/pivot.hpp"
#include "engine_fixture.hpp"

namespace engine_test {
namespace {

TEST_F(EngineTest, CountPivotCrossTabulatesWithTotalsInCollationOrder) {
  type(*s1, "A1",
       {{"分数线", "班级", "姓名"},
        {"12500分", "高一(2)班", "张三"},
        {"11600分", "高一(10)班", "李四"},
        {"11600分", "高一(2)班", "王五"},
        {"12500分", "高一(2)班", "赵六"},
        {"11600分", "高一(2)班", ""}});  // no name: not counted
  engine::Rect t =
      engine::build_count_pivot(*s1, {{1, 1, 6, 3}, "分数线", "班级", "姓名", {3, 1}}, *s2);
  EXPECT_EQ(t, (engine::Rect{3, 1, 7, 4}));
  auto row = [&](int r) { return s2->values({r, 1, r, 4}); };
  EXPECT_EQ(row(3), (std::vector<Value>{Value("计数项:姓名"), Value("班级"), Value(), Value()}));
  EXPECT_EQ(row(4), (std::vector<Value>{Value("分数线"), Value("高一(2)班"), Value("高一(10)班"),
                                        Value("总计")}));
  EXPECT_EQ(row(5), (std::vector<Value>{Value("11600分"), Value(1.0), Value(1.0), Value(2.0)}));
  EXPECT_EQ(row(6), (std::vector<Value>{Value("12500分"), Value(2.0), Value(), Value(2.0)}));
  EXPECT_EQ(row(7), (std::vector<Value>{Value("总计"), Value(3.0), Value(1.0), Value(4.0)}));

  EXPECT_THROW(
      engine::build_count_pivot(*s1, {{1, 1, 6, 3}, "名次段", "班级", "姓名", {3, 1}}, *s2),
      engine::Error);
}

}  // namespace
}  // namespace engine_test
