#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "engine_host/engine_host.hpp"
#include "fileio/zip_archive.hpp"
#include "host/attach.hpp"
#include "host/automation.hpp"

namespace {

namespace fs = std::filesystem;

class EngineHostTest : public ::testing::Test {
 protected:
  EngineHostTest() : host_(ui_), running_(host_) {
    dir_ = fs::temp_directory_path() / ("scorvane_host_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~EngineHostTest() override { fs::remove_all(dir_); }

  app::ScriptedUi ui_;
  app::EngineHost host_;
  host::RunningHost running_;
  fs::path dir_;
};

TEST_F(EngineHostTest, AttachReachesTheRunningHostAndFailsWhenNoneRuns) {
  EXPECT_EQ(&host::attach(), &host_);
  host::register_running(nullptr);
  EXPECT_THROW(host::attach(), host::HostError);
  host::register_running(&host_);
}

TEST_F(EngineHostTest, EngineRefusalsArriveAsHostErrorsWithTheirDescription) {
  host::Workbook& wb = host_.create_assistant();
  host::Sheet& s = wb.active_sheet();
  try {
    wb.sheet("没有这张表");
    FAIL();
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("没有这张表"), std::string::npos);
  }
  s.protect("pw", true);
  EXPECT_THROW(s.set_value(1, 1, host::Value("x")), host::HostError);
  EXPECT_THROW(s.unprotect("wrong"), host::HostError);
  EXPECT_THROW(s.set_formula_r1c1(host::Rect::cell(1, 1), "=SUM("), host::HostError);
}

TEST_F(EngineHostTest, ValuesBeginningWithEqualsBecomeFormulasAndR1C1FillsARange) {
  host::Workbook& wb = host_.create_assistant();
  host::Sheet& s = wb.active_sheet();
  s.set_values({1, 1, 3, 1}, {3, 1, {host::Value(1), host::Value(2), host::Value(3)}});
  s.set_value(1, 3, host::Value("=SUM(A1:A3)"));
  EXPECT_EQ(s.value(1, 3), host::Value(6.0));
  s.set_formula_r1c1({1, 2, 3, 2}, "=RC[-1]*10");
  EXPECT_EQ(s.values({1, 2, 3, 2}).cells,
            (std::vector<host::Value>{host::Value(10), host::Value(20), host::Value(30)}));
  EXPECT_EQ(s.formula_r1c1(3, 2).value_or(""), "=RC[-1]*10");
  EXPECT_EQ(s.formula_a1(3, 2).value_or(""), "=A3*10");
}

TEST_F(EngineHostTest, SavingAddsTheExtensionAsksBeforeReplacingWhileAlertsAreOn) {
  host::Workbook& report = host_.add_workbook();
  report.active_sheet().set_value(1, 1, host::Value("成绩表"));
  std::string base = (dir_ / "高一(1)班成绩表").string();
  report.save_as(base);
  EXPECT_TRUE(fs::exists(base + ".xlsx"));
  EXPECT_TRUE(report.saved());
  EXPECT_EQ(report.name(), "高一(1)班成绩表.xlsx");

  // Alerts on: the user is asked, and No keeps the file and fails the save.
  EXPECT_THROW(report.save_as(base), host::HostError);
  ASSERT_FALSE(ui_.records.empty());
  EXPECT_EQ(ui_.records.back().answer, "no");
  host_.set_display_alerts(false);
  report.active_sheet().set_value(1, 1, host::Value("第二次"));
  report.save_as(base);
  report.close();

  host::Workbook& again = host_.open(base + ".xlsx");
  EXPECT_EQ(again.active_sheet().value(1, 1), host::Value("第二次"));
}

TEST_F(EngineHostTest, HiddenSheetsCannotBeSelectedAndDeletionAsksWhileAlertsAreOn) {
  host::Workbook& wb = host_.create_assistant();
  host::Sheet& keep = wb.sheet(1);
  host::Sheet& hidden = wb.add_sheet();
  hidden.set_name("temp");
  hidden.set_visibility(host::Visibility::VeryHidden);
  EXPECT_THROW(hidden.select(), host::HostError);
  std::int32_t before = wb.sheet_count();
  ui_.answers.push_back(host::Answer::Cancel);
  hidden.remove();
  EXPECT_EQ(wb.sheet_count(), before) << "cancelled";
  host_.set_display_alerts(false);
  wb.sheet("temp").remove();
  EXPECT_EQ(wb.sheet_count(), before - 1);
  EXPECT_EQ(wb.find_sheet("temp"), nullptr);
  keep.select();
  EXPECT_EQ(&wb.active_sheet(), &keep);
}

TEST_F(EngineHostTest, PrintingIsRecordedWhenNoPrintCommandIsSet) {
  host::Workbook& report = host_.add_workbook();
  host_.set_display_alerts(false);
  report.save_as((dir_ / "r.xlsx").string());
  report.print_selected(1, true);
  ASSERT_EQ(host_.print_requests().size(), 1u);
  EXPECT_EQ(host_.print_requests()[0].second, 1);
}

TEST_F(EngineHostTest, MenusAddTemporaryControlsThatGoWithTheHost) {
  host::CommandBar& bar = host_.menu_bar();
  int builtin = bar.count();
  host::CommandBarControl& popup = bar.add(10, true);
  popup.set_caption("分析报表(&B)");
  host::CommandBarControl& item = popup.add(1, true);
  item.set_on_action("toclass");
  EXPECT_EQ(bar.count(), builtin + 1);
  EXPECT_EQ(bar.control(builtin + 1).control(1).on_action(), "toclass");
  EXPECT_GE(host_.command_bar("Format").count(), 14);
  EXPECT_GE(host_.command_bar("Tools").count(), 14);
  EXPECT_THROW(host_.command_bar("Nope"), host::HostError);
  host_.quit();
  EXPECT_EQ(bar.count(), builtin);
  EXPECT_TRUE(host_.quit_requested());
}

TEST_F(EngineHostTest, PivotTablesGoOnANewSheetAndARefusalLeavesNone) {
  host::Workbook& wb = host_.create_assistant();
  host::Sheet& data = wb.sheet(1);
  data.set_name("classes");
  data.set_values({2, 1, 4, 2}, {3, 2, {"班级", "姓名", "一班", "甲", "二班", "乙"}});
  std::int32_t before = wb.sheet_count();
  host::Rect table;
  EXPECT_THROW(wb.add_pivot_table({"classes", {2, 1, 4, 2}, "分数线", "班级", "姓名"}, table),
               host::HostError);
  EXPECT_EQ(wb.sheet_count(), before);
  host::Sheet& pivot = wb.add_pivot_table({"classes", {2, 1, 4, 2}, "班级", "班级", "姓名"}, table);
  EXPECT_EQ(wb.sheet_count(), before + 1);
  EXPECT_EQ(&wb.active_sheet(), &pivot);
  EXPECT_EQ(table, (host::Rect{3, 1, 7, 4}));
  EXPECT_EQ(pivot.value(7, 4), host::Value(2.0));
}

TEST(Variant, ConversionsMatchLateBoundCalls) {
  EXPECT_EQ(host::Variant(2.5).to_int16(), 2);
  EXPECT_EQ(host::Variant(3.5).to_int16(), 4);
  EXPECT_EQ(host::Variant("12").to_int16(), 12);
  EXPECT_THROW(host::Variant(40000.0).to_int16(), host::HostError);
  EXPECT_THROW(host::Variant("abc").to_double(), host::HostError);
  EXPECT_EQ(host::Variant(0.1 + 0.2).to_text(), "0.3");
}

}  // namespace

#include "app/browser.hpp"

namespace {

TEST(Browser, OnlyPlainHttpAndHttpsAddressesAreHandedOn) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.cn/下载", true}, {"HTTP://example.cn", true},    {"http://", false},
      {"file:///etc/passwd", false},     {"javascript:alert(1)", false}, {"https://a b", false},
      {"https://a\n--x", false},         {"-https://a", false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(app::is_web_address(address), ok) << address;
  EXPECT_NE(app::open_in_browser("file:///etc/passwd"), "");
}

}  // namespace

namespace {

std::vector<std::string> folder_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST_F(EngineHostTest, DuringACommandAFileIsWrittenOnceAtItsSaveOrClose) {
  host_.set_display_alerts(false);
  host_.begin_background_saves();
  host::Workbook& saved = host_.add_workbook();
  saved.active_sheet().set_value(1, 1, host::Value("初稿"));
  saved.save_as((dir_ / "saved").string());
  EXPECT_FALSE(fs::exists(dir_ / "saved.xlsx")) << "save-as only checks the file can be written";
  EXPECT_EQ(saved.name(), "saved.xlsx");
  saved.active_sheet().set_value(1, 1, host::Value("定稿"));
  saved.save();
  host::Workbook& closed = host_.add_workbook();
  closed.active_sheet().set_value(2, 2, host::Value(7));
  closed.save_as((dir_ / "closed.xlsx").string());
  closed.close();
  host::Workbook& left_open = host_.add_workbook();
  left_open.active_sheet().set_value(3, 3, host::Value(9));
  left_open.save_as((dir_ / "open.xlsx").string());
  // Reading a file back waits for it.
  EXPECT_EQ(host_.open((dir_ / "saved.xlsx").string()).sheet(1).value(1, 1), host::Value("定稿"));
  host_.end_background_saves();

  EXPECT_EQ(folder_files(dir_),
            (std::vector<std::string>{"closed.xlsx", "open.xlsx", "saved.xlsx"}))
      << "no temporary file is left behind";
  app::ScriptedUi ui;
  app::EngineHost reader(ui);
  EXPECT_EQ(reader.open((dir_ / "closed.xlsx").string()).sheet(1).value(2, 2), host::Value(7));
  EXPECT_EQ(reader.open((dir_ / "open.xlsx").string()).sheet(1).value(3, 3), host::Value(9));
}

namespace {

// A report as the report commands make one: texts, numbers and styles of its own (new
// to the pools when first made), a merged title, saved as and saved again.
void make_report(host::Workbook& wb, int n, const fs::path& file) {
  host::Sheet& s = wb.active_sheet();
  s.set_value(1, 1, host::Value("第" + std::to_string(n) + "份报表"));
  s.merge({1, 1, 1, 3}, true);
  for (int r = 2; r <= 150; ++r) {
    s.set_value(r, 1, host::Value("学生" + std::to_string(n * 1000 + r)));
    s.set_value(r, 2, host::Value(n * 10.0 + r / 8.0));
  }
  host::FontChange font;
  font.size = 9 + n % 7;
  font.bold = n % 2 == 0;
  s.set_font({2, 1, 150, 1}, font);
  s.set_number_format({2, 2, 150, 2}, "0.0\"分" + std::to_string(n) + "\"");
  s.set_border({2, 1, 150, 2}, host::BorderIndex::EdgeBottom, {host::LineStyle::Continuous});
  wb.save_as(file.string());
  wb.save();
}

// Every part of a package but its timestamps, by name.
std::map<std::string, std::string> package_parts(const fs::path& file) {
  auto zip = fileio::ZipReader::open_file(file.string());
  std::map<std::string, std::string> parts;
  for (const std::string& name : zip->names())
    if (name != "docProps/core.xml") parts[name] = zip->read(name);
  return parts;
}

}  // namespace

TEST_F(EngineHostTest, ReportsClosedRightAfterTheirSaveAreWrittenAsTheSerialSaveWritesThem) {
  constexpr int kReports = 60;  // more than the queue's threads, so many are in flight
  fs::create_directories(dir_ / "queued");
  fs::create_directories(dir_ / "serial");
  host_.set_display_alerts(false);
  host_.begin_background_saves();
  host::Workbook& scratch = host_.add_workbook();
  for (int n = 0; n < kReports; ++n) {
    host::Workbook& report = host_.add_workbook();
    make_report(report, n, dir_ / "queued" / (std::to_string(n) + ".xlsx"));
    report.close();
    // While the queue prepares the closed reports, texts and styles keep coming.
    host::Sheet& s = scratch.active_sheet();
    for (int r = 1; r <= 200; ++r) {
      s.set_value(r, n + 1, host::Value("交出以后的文字" + std::to_string(n * 200 + r)));
      host::FontChange font;
      font.size = 6 + (n * 200 + r) / 100.0;
      s.set_font(host::Rect::cell(r, n + 1), font);
    }
  }
  host_.end_background_saves();
  for (int n = 0; n < kReports; ++n) {
    host::Workbook& report = host_.add_workbook();
    make_report(report, n, dir_ / "serial" / (std::to_string(n) + ".xlsx"));
    report.close();
  }
  EXPECT_EQ(folder_files(dir_ / "queued").size(), static_cast<std::size_t>(kReports))
      << "no temporary file is left behind";
  for (int n = 0; n < kReports; ++n) {
    const std::string name = std::to_string(n) + ".xlsx";
    EXPECT_EQ(package_parts(dir_ / "queued" / name), package_parts(dir_ / "serial" / name)) << name;
  }
}

TEST_F(EngineHostTest, AReportChangedBetweenItsSaveAndCloseKeepsWhatWasSaved) {
  host_.set_display_alerts(false);
  host_.begin_background_saves();
  host::Workbook& changed = host_.add_workbook();
  host::Sheet& sheet = changed.active_sheet();  // held across the save, as reports do
  sheet.set_value(1, 1, host::Value("保存时"));
  changed.save_as((dir_ / "changed.xlsx").string());
  changed.save();
  sheet.set_value(1, 1, host::Value("保存后"));
  changed.close();
  host::Workbook& open = host_.add_workbook();
  open.active_sheet().set_value(2, 2, host::Value("没关"));
  open.save_as((dir_ / "open.xlsx").string());
  open.save();
  // Opening a file whose save is still to be made waits for it.
  EXPECT_EQ(host_.open((dir_ / "open.xlsx").string()).sheet(1).value(2, 2), host::Value("没关"));
  host_.end_background_saves();

  app::ScriptedUi ui;
  app::EngineHost reader(ui);
  EXPECT_EQ(reader.open((dir_ / "changed.xlsx").string()).sheet(1).value(1, 1),
            host::Value("保存时"));
}

TEST_F(EngineHostTest, AReportThatCannotBePreparedOnTheQueueFailsTheCommand) {
  host_.set_display_alerts(false);
  host_.begin_background_saves();
  host::Workbook& report = host_.add_workbook();
  // 31 characters, but each "_x" takes more room in the file.
  report.active_sheet().set_name("_x0041__x0041__x0041__x0041_abc");
  report.save_as((dir_ / "r.xlsx").string());
  report.save();
  report.close();
  try {
    host_.end_background_saves();
    FAIL() << "a report that was not written counted as saved";
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("无法保存文件“" + (dir_ / "r.xlsx").string()),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("超过了 31 个字符"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(folder_files(dir_).empty()) << "nothing is left of the failed file";
}

TEST_F(EngineHostTest, DuringACommandSaveFailuresReachTheCommandWithTheirMessage) {
  host_.set_display_alerts(false);
  host_.begin_background_saves();
  // A folder that is not there is refused at save-as, before any work is spent.
  host::Workbook& report = host_.add_workbook();
  try {
    report.save_as((dir_ / "没有的文件夹" / "r.xlsx").string());
    FAIL() << "saved into a missing folder";
  } catch (const host::HostError& e) {
    EXPECT_NE(std::string(e.what()).find("文件夹不存在"), std::string::npos) << e.what();
  }
  // A folder that goes away after the check fails the write, at the save (its working
  // folder cannot be made) or in the background: the command learns it either way.
  fs::create_directories(dir_ / "sub");
  report.save_as((dir_ / "sub" / "r.xlsx").string());
  fs::remove_all(dir_ / "sub");
  std::vector<std::string> failures;
  for (auto step : {std::function<void()>([&] { report.save(); }),
                    std::function<void()>([&] { host_.end_background_saves(); })}) {
    try {
      step();
    } catch (const host::HostError& e) {
      failures.push_back(e.what());
    }
  }
  ASSERT_FALSE(failures.empty()) << "a failed write was reported as success";
  for (const auto& f : failures) {
    EXPECT_NE(f.find("无法保存文件"), std::string::npos) << f;
    EXPECT_NE(f.find("r.xlsx"), std::string::npos) << f;
  }
  // Outside a command, saving is at once again.
  report.save_as((dir_ / "r.xlsx").string());
  EXPECT_TRUE(fs::exists(dir_ / "r.xlsx"));
}

TEST_F(EngineHostTest, PrintingDuringACommandPrintsTheWholeFile) {
  app::ScriptedUi ui;
  host::Settings settings;
  settings.print_command = "unzip -tqq";  // fails on a missing or incomplete package
  app::EngineHost printing(ui, settings);
  printing.set_display_alerts(false);
  printing.begin_background_saves();
  host::Workbook& report = printing.add_workbook();
  for (int r = 1; r <= 2000; ++r) report.active_sheet().set_value(r, 1, host::Value(r));
  report.save_as((dir_ / "print.xlsx").string());
  EXPECT_NO_THROW(report.print_selected(1, true));
  report.save();
  EXPECT_NO_THROW(report.print_selected(1, true));
  report.close();
  printing.end_background_saves();
  app::ScriptedUi reader_ui;
  app::EngineHost reader(reader_ui);
  EXPECT_EQ(reader.open((dir_ / "print.xlsx").string()).sheet(1).value(2000, 1), host::Value(2000));
}
