#pragma once
// A running engine host with an assistant workbook filled from a small school, for the
// tests of the commands. Header only, shared by the test binaries.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "template/demo_school.hpp"

namespace host {
// Readable values in test failures.
inline void PrintTo(const Value& v, std::ostream* os) {
  *os << (v.is_empty() ? "<blank>" : v.is_text() ? "\"" + v.text() + "\"" : v.as_text());
}
}  // namespace host

namespace testing_support {

using Scores = std::vector<std::optional<double>>;

// A class of named students; "" leaves a blank line in the class sheet.
inline tmpl::DemoClass make_class(std::string name,
                                  std::vector<std::pair<std::string, Scores>> students) {
  tmpl::DemoClass c{std::move(name), {}};
  for (auto& [n, s] : students) c.students.push_back({n, s});
  return c;
}

class SchoolTest : public ::testing::Test {
 protected:
  SchoolTest() : host_(ui_), running_(host_) {
    dir_ = std::filesystem::temp_directory_path() /
           ("scorvane_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~SchoolTest() override { std::filesystem::remove_all(dir_); }

  // The assistant workbook for `school`, saved in the test's folder when `save`.
  host::Workbook& open_school(const tmpl::DemoSchool& school, bool save = false) {
    book_ = &host_.create_assistant();
    tmpl::fill_assistant(host_, *book_, school);
    if (save) {
      host_.set_display_alerts(false);  // a case table saves over the last case's file
      book_->save_as((dir_ / "助手.xlsx").string());
      host_.set_display_alerts(true);
    }
    book_->sheet("设置").select();
    return *book_;
  }

  host::Sheet& settings() { return book_->sheet("设置"); }
  // Writes a settings cell through the protection convention.
  void set_setting(std::int32_t row, std::int32_t col, const host::Value& v) {
    host::Sheet& s = settings();
    const std::string& pw = host_.settings().protection_password;
    const bool p = s.is_protected();
    if (p) s.unprotect(pw);
    s.set_value(row, col, v);
    if (p) s.protect(pw, true);
  }

  // The message boxes shown so far.
  const std::vector<app::UiRecord>& boxes() const { return ui_.records; }

  app::ScriptedUi ui_;
  app::EngineHost host_;
  host::RunningHost running_;
  host::Workbook* book_ = nullptr;
  std::filesystem::path dir_;
};

// Row `row` of a sheet as texts, columns 1..cols ("" for blank).
inline std::vector<std::string> row_texts(host::Sheet& s, std::int32_t row, std::int32_t cols) {
  std::vector<std::string> out;
  for (std::int32_t c = 1; c <= cols; ++c) out.push_back(s.value(row, c).as_text());
  return out;
}

// The names of the files in `folder`, sorted; none when there is no such folder.
inline std::vector<std::string> file_names(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  if (std::filesystem::exists(folder))
    for (auto& e : std::filesystem::directory_iterator(folder))
      out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace testing_support
