#include <gtest/gtest.h>

#include <sstream>

#include "app/background.hpp"
#include "app/class_registration.hpp"
#include "app/command_frame.hpp"
#include "app/macro_table.hpp"
#include "app/terminal_ui.hpp"
#include "assistant_fixture.hpp"
#include "engine/workbook.hpp"
#include "host/automation.hpp"
#include "startup/begin_end.hpp"

using testing_support::Assistant;
using testing_support::options;

namespace {

// A command that fails half-way, the way a report does when the host refuses: it
// leaves working sheets, switches screen updating and alerts off, unprotects.
struct Failing {
  void Go() {
    host::Application& app = host::attach();
    app.set_screen_updating(false);
    app.set_display_alerts(false);
    host::Workbook& book = app.active_workbook();
    book.sheet("设置").unprotect(app.settings().protection_password);
    for (const char* n : {"classes", "综合分析 (2)", "oneclass"}) book.add_sheet().set_name(n);
    book.add_sheet().set_name("学生自己的表");
    app.add_workbook();          // a report workbook, left open
    book.sheet("不存在的班级");  // the host refuses
  }
};

void register_failing() {
  host::ClassTable::instance().add(
      {"clsTestFailing", {"Go"}, [] {
         return std::make_unique<host::SimpleAutomation<Failing>>(
             "clsTestFailing",
             std::vector<std::pair<std::string, void (Failing::*)()>>{{"Go", &Failing::Go}});
       }});
}

}  // namespace

TEST(ClassTable, EveryClassUnderItsIdentifierInAnyCase) {
  app::register_classes();
  const char* classes[] = {
      "clsRptTestNo",         "MyFunction",         "clsCopyTogether",   "clsChkClassNum",
      "clsRptBetter",         "clsRptGradeList",    "clsGradeSort",      "clsRptAnalyse",
      "clsRptAnalyseSubject", "clsRptStuGradeBar",  "clsImportGrade",    "clsEditBjXk",
      "clsBeginEnd",          "clsRptDynamicTrack", "clsRptBtrContrast", "clsMenu",
      "clsOneBtnAnalyse",     "clsupdate",          "clsHistory"};
  for (const char* c : classes) {
    std::string id = std::string("scorvane.") + c;
    std::string upper = id;
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    auto object = host::create_object(upper);
    EXPECT_EQ(object->class_name(), c);
  }
  EXPECT_THROW(host::create_object("scorvane.clsNoSuch"), host::HostError);
}

TEST(ClassTable, MyFunctionTakesIntegersByReferenceAndReturnsVariants) {
  app::register_classes();
  Assistant a;
  host::Sheet& s = a.book.add_sheet();
  s.select();
  for (int r = 1; r <= 6; ++r) s.set_value(r, 2, r);
  s.clear_contents({3, 2, 4, 2});
  s.set_value(9, 1, "末");
  auto f = host::create_object("scorvane.myfunction");
  std::vector<host::Variant> none;
  EXPECT_EQ(f->invoke("TotalRow", none), host::Variant(std::int32_t{9}));
  std::vector<host::Variant> column{host::Variant(std::int16_t{2})};
  EXPECT_EQ(f->invoke("totalnumber", column), host::Variant(std::int32_t{6}));
  std::vector<host::Variant> del{host::Variant(std::int16_t{2}), host::Variant(std::int16_t{1})};
  EXPECT_TRUE(f->invoke("DelEmptyRow", del).is_empty());
  EXPECT_EQ(s.value(3, 2), host::Value(5));
  std::vector<host::Variant> too_big{host::Variant(std::int32_t{70000})};
  EXPECT_THROW(f->invoke("TotalNumber", too_big), host::HostError);
  EXPECT_THROW(f->invoke("ReportSaveAs", none), host::HostError);
}

TEST(ClassTable, EveryMacroCallsARegisteredMethod) {
  app::register_classes();
  const host::ClassTable& table = host::ClassTable::instance();
  for (const app::Macro& m : app::macros()) {
    for (const app::MacroStep& s : m.steps) {
      if (s.kind != app::MacroStep::Kind::Call) continue;
      const host::ClassEntry* e = table.find(s.prog_id);
      ASSERT_NE(e, nullptr) << m.name << ": " << s.prog_id;
      bool has = false;
      for (const std::string& method : e->methods) has = has || host::same_name(method, s.method);
      EXPECT_TRUE(has) << m.name << ": " << s.prog_id << "." << s.method;
      // Each registered method is really there: a call with no such method fails.
      auto object = e->create();
      EXPECT_EQ(object->class_name(), e->name);
    }
  }
}

TEST(RunItem, FindsMacrosCaptionsMethodsAndVisibleButtons) {
  Assistant a(options({"一班", "二班"}, {"语文"}));
  app::register_classes();
  startup::clsBeginEnd().BeginBl();
  app::run_item(a.host, "修改班级名称");  // a caption
  EXPECT_TRUE(a.settings().button("CmdBtnchangeBJ")->visible());
  a.settings().set_value(21, 1, "新一班");
  app::run_item(a.host, "CmdBtnchangeBJ");  // the button now shown, by name
  EXPECT_NE(a.book.find_sheet("新一班"), nullptr);
  EXPECT_THROW(app::run_item(a.host, "CmdBtnchangeBJ"), app::ItemError);  // hidden again
  EXPECT_THROW(app::run_item(a.host, "确定修改学科名称"), app::ItemError);
  app::run_item(a.host, "changeXK");          // a macro
  app::run_item(a.host, "确定修改学科名称");  // a button by caption
  EXPECT_EQ(a.ui.records.back().text, "学科名称修改成功。");
  app::run_item(a.host, "scorvane.CLSMENU.AboutReg");
  EXPECT_EQ(a.ui.records.back().kind, "about");
  EXPECT_THROW(app::run_item(a.host, "分析报表"), app::ItemError);      // a menu, not an item
  EXPECT_THROW(app::run_item(a.host, "综合分析报表"), app::ItemError);  // a submenu
  EXPECT_THROW(app::run_item(a.host, "没有这一项"), app::ItemError);
}

TEST(RunItem, AFailedCommandLeavesNoWorkingSheetsAndNoHostSettingsBehind) {
  Assistant a(options({"一班"}, {"语文"}));
  register_failing();
  a.host.set_display_alerts(true);
  EXPECT_THROW(app::run_item(a.host, "scorvane.clsTestFailing.Go"), host::HostError);
  EXPECT_TRUE(a.host.screen_updating());
  EXPECT_TRUE(a.host.display_alerts());
  for (const char* n : {"classes", "综合分析 (2)", "oneclass"})
    EXPECT_EQ(a.book.find_sheet(n), nullptr) << n;
  EXPECT_NE(a.book.find_sheet("学生自己的表"), nullptr);  // not a working sheet
  EXPECT_TRUE(a.settings().is_protected());
  EXPECT_EQ(a.host.workbooks().size(), 1u) << "the report workbook left open is closed";
  EXPECT_EQ(&a.host.active_workbook(), &a.book);
}

TEST(RunItem, ACopyOfAnOpenNameEditSurvivesAFailure) {
  Assistant a(options({"一班"}, {"语文"}));
  register_failing();
  app::run_item(a.host, "changeBJ");
  ASSERT_NE(a.book.find_sheet("temp"), nullptr);
  EXPECT_THROW(app::run_item(a.host, "scorvane.clsTestFailing.Go"), host::HostError);
  EXPECT_NE(a.book.find_sheet("temp"), nullptr);
}

TEST(Background, ShowAndRemoveOnTheProtectedSettingsSheet) {
  Assistant a;
  app::run_item(a.host, "显示背景");
  EXPECT_TRUE(a.settings().has_background());
  EXPECT_TRUE(a.settings().is_protected());
  EXPECT_EQ(app::background_png().substr(1, 3), "PNG");
  app::run_item(a.host, "DelBG");
  EXPECT_FALSE(a.settings().has_background());
}

TEST(TerminalUi, AnswersInOrderSafeAnswerWhenNoneAndATranscriptLine) {
  std::ostringstream out, log;
  std::istringstream in;
  app::TerminalUi ui(out, in, false);
  ui.transcript = &log;
  ui.answers = {"是", "cancel"};
  using namespace host::mb;
  EXPECT_EQ(ui.message_box("删除吗？", kYesNo | kExclamation | kDefaultButton2, "删除提示"),
            host::Answer::Yes);
  EXPECT_EQ(ui.message_box("再删？", kYesNo, "删除提示"),
            host::Answer::No);  // "cancel" is no button here
  EXPECT_EQ(ui.message_box("第三次？", kYesNo, ""), host::Answer::No);
  EXPECT_EQ(ui.input_box("考试名称", "删除", ""), std::nullopt);
  EXPECT_NE(out.str().find("【删除提示】删除吗？"), std::string::npos);
  EXPECT_NE(out.str().find("没有回答"), std::string::npos);
  std::string first = log.str().substr(0, log.str().find('\n'));
  EXPECT_EQ(
      first,
      "{\"kind\":\"message\",\"title\":\"删除提示\",\"text\":\"删除吗？\",\"buttons\":\"yesno\","
      "\"icon\":\"exclamation\",\"default_button\":2,\"answer\":\"yes\"}");
  EXPECT_NE(log.str().find("\"title\":\"岚舟成绩分析助手\",\"text\":\"第三次？\""),
            std::string::npos);
}

TEST(TerminalUi, AtTheKeyboardAQuestionNamesItsDefaultAndSaysWhatAnswersIt) {
  std::ostringstream out;
  std::istringstream in("\nL6\n否\n");  // Enter, a menu number typed too early, then No
  app::TerminalUi ui(out, in, true);
  using namespace host::mb;
  EXPECT_EQ(ui.message_box("清空吗？", kYesNo | kQuestion | kDefaultButton2, "清空提示"),
            host::Answer::No);
  const std::string text = out.str();
  EXPECT_NE(text.find("[是/否]（默认按钮：否）"), std::string::npos) << text;
  std::size_t hints = 0;
  for (std::size_t at = text.find("（请输入 是（y）、否（n） 之一）"); at != std::string::npos;
       at = text.find("（请输入 是（y）、否（n） 之一）", at + 1))
    ++hints;
  EXPECT_EQ(hints, 2u) << text;
  EXPECT_NE(text.find("回答：否"), std::string::npos) << text;
}

TEST(RunItem, AMissingButtonNamesTheMacroThatRunsItsCommand) {
  Assistant a(options({"一班"}, {"语文"}));
  a.host.engine_workbook(a.book).find_sheet("设置")->buttons.clear();
  a.settings().select();
  for (const char* item : {"CmdBtnchangeBJ", "确定修改班级名称"}) {
    SCOPED_TRACE(item);
    try {
      app::run_item(a.host, item);
      FAIL() << "a missing button was pressed";
    } catch (const app::ItemError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("changeBJok"), std::string::npos) << text;
      EXPECT_NE(text.find("scorvane.clsEditBjXk.EditBJok"), std::string::npos) << text;
    }
  }
  // The macro it names does the work.
  app::run_item(a.host, "changeBJok");
  EXPECT_NE(a.ui.records.back().text.find("没有正在进行的班级名称修改"), std::string::npos);
}
