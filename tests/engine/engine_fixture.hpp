#pragma once
// A fresh application with one workbook for engine tests.

#include <gtest/gtest.h>

#include "engine/application.hpp"

namespace engine_test {

using engine::Value;

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    app.sheets_in_new_workbook = 2;
    wb = &app.add_workbook();
    s1 = &wb->sheet(0);
    s2 = &wb->sheet(1);
  }
  // Writes what a user types, cell by cell, in row-major order from `top_left`.
  void type(engine::Sheet& s, const char* top_left,
            std::initializer_list<std::initializer_list<const char*>> rows) {
    auto r = engine::parse_a1_rect(top_left);
    std::int32_t row = r->top;
    for (auto& line : rows) {
      std::int32_t col = r->left;
      for (const char* text : line) s.set_input(row, col++, text);
      ++row;
    }
  }
  Value at(engine::Sheet& s, const char* a1) {
    auto r = engine::parse_a1_rect(a1);
    return s.value(r->top, r->left);
  }
  std::string formula_at(engine::Sheet& s, const char* a1) {
    auto r = engine::parse_a1_rect(a1);
    return s.formula_a1(r->top, r->left).value_or("<none>");
  }

  engine::Application app;
  engine::Workbook* wb = nullptr;
  engine::Sheet* s1 = nullptr;
  engine::Sheet* s2 = nullptr;
};

inline Value err(engine::ErrorCode c) {
  return Value::error(c);
}

}  // namespace engine_test
