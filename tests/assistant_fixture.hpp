#pragma once
// A running engine host with a freshly built assistant workbook, for the tests of
// every folder. Header only: tests/ folders are separate test binaries.

#include <filesystem>
#include <string>

#include "engine_host/engine_host.hpp"
#include "host/attach.hpp"
#include "template/assistant_template.hpp"
#include "workbook/model.hpp"

namespace testing_support {

inline tmpl::AssistantOptions options(std::vector<std::string> classes,
                                      std::vector<std::string> subjects,
                                      std::string exam = "期中考试") {
  tmpl::AssistantOptions o;
  o.unit = "第一中学";
  o.exam = std::move(exam);
  o.classes = std::move(classes);
  o.subjects = std::move(subjects);
  return o;
}

struct Assistant {
  app::ScriptedUi ui;
  app::EngineHost host;
  host::RunningHost running{host};
  host::Workbook& book;

  explicit Assistant(tmpl::AssistantOptions o = {}, host::Settings settings = {})
      : host(ui, std::move(settings)), book(host.create_assistant()) {
    tmpl::build_assistant(host, book, std::move(o));
  }
  host::Sheet& settings() { return book.sheet("设置"); }
  host::Sheet& sheet(const std::string& name) { return book.sheet(name); }
  // Writes a settings cell as a user with the password would.
  void set(std::int32_t row, std::int32_t col, const host::Value& v) {
    workbook::Model(host).write_settings(row, col, v);
  }
  host::Value get(std::int32_t row, std::int32_t col) { return settings().value(row, col); }
};

// A fresh folder under the build tree, removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& name) {
    path = std::filesystem::path(SCORVANE_BINARY_DIR) / "test-tmp" / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

}  // namespace testing_support
