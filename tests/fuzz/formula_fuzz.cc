// libFuzzer target: any text given as a formula is parsed or refused with an
// engine::Error; a parsed formula evaluates to a value, prints, and its printed form
// parses back to the same text, also after rows are inserted and deleted around it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/application.hpp"

namespace {

struct Book {
  engine::Application app;
  engine::Workbook* wb;
  engine::Sheet* s;
  Book() {
    app.sheets_in_new_workbook = 3;
    wb = &app.add_workbook();
    wb->rename_sheet(wb->sheet(1), "设置");
    wb->rename_sheet(wb->sheet(2), "高一(1)班");
    s = &wb->sheet(0);
    for (int r = 1; r <= 10; ++r) {
      s->set_value(r, 1, engine::Value(double(r)));
      s->set_value(r, 2, engine::Value("文" + std::to_string(r)));
      wb->sheet(1).set_value(r, 6, engine::Value(double(r * 3)));
    }
  }
};

void check_round_trip(engine::Sheet& s, std::int32_t row, std::int32_t col) {
  std::string a1 = *s.formula_a1(row, col);
  std::string r1c1 = *s.formula_r1c1(row, col);
  auto names = s.workbook().sheet_names();
  std::string again =
      engine::formula::to_a1(*engine::formula::parse_a1(a1, {row, col}, names), {row, col}, names);
  std::string again_r1c1 =
      engine::formula::to_r1c1(*engine::formula::parse_r1c1(r1c1, {row, col}, names), names);
  if (again != a1 || again_r1c1 != r1c1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Book book;
  engine::Sheet& s = *book.s;
  std::string text = "=" + std::string(reinterpret_cast<const char*>(data), size);
  for (bool r1c1 : {false, true}) {
    try {
      if (r1c1) {
        s.set_formula_r1c1(20, 5, text);
      } else {
        s.set_formula(20, 5, text);
      }
    } catch (const engine::Error&) {
      continue;
    }
    (void)s.value(20, 5);
    check_round_trip(s, 20, 5);
    s.insert_rows(3, 2);
    (void)s.value(22, 5);
    check_round_trip(s, 22, 5);
    s.delete_rows(2, 3);
    (void)s.value(19, 5);
    check_round_trip(s, 19, 5);
    s.insert_rows(2, 1);  // back to where it was, for the next input
    s.clear_contents({1, 1, 40, 10});
    for (int r = 1; r <= 10; ++r) {
      s.set_value(r, 1, engine::Value(double(r)));
      s.set_value(r, 2, engine::Value("文" + std::to_string(r)));
    }
  }
  return 0;
}
