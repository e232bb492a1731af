// The reports another host may run on a copy of the assistant workbook: they must leave
// it as they found it, and the copy must stand where the original is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "app/macro_table.hpp"
#include "assistant_fixture.hpp"
#include "engine/fingerprint.hpp"
#include "host/automation.hpp"
#include "support/small_demo.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The demo school's workbook (with earlier exams in its history) in `dir`.
fs::path demo_workbook(const fs::path& dir) {
  std::ostringstream out, err;
  EXPECT_EQ(app::demo_command(testing_support::small_demo(dir.string()), out, err), 0) << err.str();
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".xlsx") return e.path();
  return {};
}

// Runs `macro` on a copy of `original` after the start-up, answering every question
// with `answer`; false when the workbook's content changed.
bool leaves_content(const fs::path& original, const fs::path& copy, const std::string& macro,
                    host::Answer answer) {
  fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
  app::ScriptedUi ui;
  for (int i = 0; i < 8; ++i) ui.answers.push_back(answer);
  app::EngineHost host(ui);
  host::RunningHost running(host);
  app::register_classes();
  host::Workbook& book = host.open_copy(copy.string(), original.string());
  std::vector<host::Variant> none;
  host::create_object("scorvane.clsBeginEnd")->invoke("BeginBl", none);
  const auto before = engine::content_fingerprint(host.engine_workbook(book));
  try {
    app::run_item(host, macro);
  } catch (const host::HostError& e) {
    ADD_FAILURE() << macro << ": " << e.what();
  }
  return engine::content_fingerprint(host.engine_workbook(book)) == before;
}

TEST(CopyRun, TheReportsLeaveTheAssistantWorkbookAsTheyFoundIt) {
  TempDir dir("copy_run_reports");
  const fs::path original = demo_workbook(dir.path);
  ASSERT_FALSE(original.empty());
  const std::string stored = bytes_of(original);
  const fs::path copy = dir.path / "copy" / "副本.xlsx";
  fs::create_directories(copy.parent_path());
  int listed = 0;
  for (const app::Macro& m : app::macros()) {
    if (!app::leaves_assistant_unchanged(m.name)) continue;
    ++listed;
    for (host::Answer a : {host::Answer::Yes, host::Answer::No})
      EXPECT_TRUE(leaves_content(original, copy, m.name, a)) << m.name << " " << answer_word(a);
  }
  EXPECT_EQ(listed, 9);
  EXPECT_TRUE(app::leaves_assistant_unchanged("TOCLASS"));
  // Commands that change the workbook are not among them.
  for (const char* m : {"MakeTestNo", "xlSaveHistory", "MLastGrade", "changeBJ", "nothing"})
    EXPECT_FALSE(app::leaves_assistant_unchanged(m)) << m;
  // Nothing was written over the original, and the copy was never saved.
  EXPECT_EQ(bytes_of(original), stored);
  EXPECT_EQ(fs::directory_iterator(copy.parent_path())->path(), copy);
}

TEST(CopyRun, ACopyStandsWhereTheOriginalIsAndIsNeverSaved) {
  TempDir dir("copy_run_place");
  const fs::path original = demo_workbook(dir.path);
  ASSERT_FALSE(original.empty());
  const fs::path copy = dir.path / "elsewhere" / "copy.xlsx";
  fs::create_directories(copy.parent_path());
  fs::copy_file(original, copy);
  const std::string stored = bytes_of(original);

  app::ScriptedUi ui;
  app::EngineHost host(ui);
  host::RunningHost running(host);
  app::register_classes();
  host::Workbook& book = host.open_copy(copy.string(), original.string());
  EXPECT_EQ(book.full_name(), original.string());
  EXPECT_EQ(book.path(), dir.str());
  std::vector<host::Variant> none;
  host::create_object("scorvane.clsBeginEnd")->invoke("BeginBl", none);
  const fs::path reports = dir.path / "2024年春季期末考试";
  fs::remove_all(reports);  // the demo's own
  app::run_item(host, "toclass");
  // The reports go to the report folder beside the original.
  EXPECT_TRUE(fs::exists(reports / "青山县第一中学2024年春季期末考试（高一(2)班）成绩表.xlsx"));
  EXPECT_THROW(book.save(), host::HostError);
  EXPECT_EQ(bytes_of(original), stored);

  // A workbook never saved is known by its name alone.
  app::EngineHost unsaved(ui);
  host::RunningHost running_unsaved(unsaved);
  host::Workbook& named = unsaved.open_copy(copy.string(), "无标题 1");
  EXPECT_EQ(named.name(), "无标题 1");
  EXPECT_EQ(named.path(), "");
}

}  // namespace
