#include <gtest/gtest.h>

#include "assistant_fixture.hpp"
#include "startup/begin_end.hpp"
#include "startup/menu_commands.hpp"
#include "startup/update.hpp"

using testing_support::Assistant;
using testing_support::options;

namespace {

struct Line {
  int level;
  std::string caption, action;
  int type;
  bool group;
};

void walk(host::CommandBarControl& c, int level, std::vector<Line>& out) {
  out.push_back({level, c.caption(), c.on_action(), c.type(), c.begin_group()});
  EXPECT_TRUE(c.temporary()) << c.caption();
  if (c.type() == 10)
    for (int i = 1; i <= c.count(); ++i) walk(c.control(i), level + 1, out);
}

std::vector<Line> installed(host::Application& app) {
  std::vector<Line> out;
  host::CommandBar& bar = app.menu_bar();
  for (int i = 1; i <= bar.count(); ++i)
    if (bar.control(i).temporary()) walk(bar.control(i), 0, out);
  return out;
}

}  // namespace

TEST(BeginBl, InstallsBothMenusExactly) {
  Assistant a;
  startup::clsBeginEnd().BeginBl();
  std::vector<Line> expected = {
      {0, "分析报表(&B)", "", 10, true},
      {1, "分班成绩报表", "toclass", 1, false},
      {1, "优生统计报表", "best", 1, false},
      {1, "综合分析报表", "", 10, false},
      {2, "单位分析报表", "toreport", 1, false},
      {2, "学科分析报表", "toreports", 1, false},
      {2, "班级分析报表", "Mtoreportclass", 1, false},
      {1, "成绩跟踪报表", "MDynamicTrack", 1, true},
      {1, "优生横向分析", "MBtrContrast", 1, false},
      {1, "学生本次考试成绩条", "MStuScoreBar", 1, false},
      {1, "学生历次考试成绩单", "xlStuHistory", 1, true},
      {0, "岚舟工具(&L)", "", 10, false},
      {1, "修改学科名称", "changeXK", 1, false},
      {1, "修改班级名称", "changeBJ", 1, false},
      {1, "考号生成", "MakeTestNo", 1, true},
      {1, "清空各班成绩表", "ClearScore", 1, false},
      {1, "成绩导入", "importCJ", 1, false},
      {1, "检查分数是否为数值型", "preMenu1", 1, false},
      {1, "保存为上次成绩表", "MLastGrade", 1, true},
      {1, "导出上次成绩表", "MExportLastGrade", 1, false},
      {1, "历次考试成绩表", "", 10, true},
      {2, "将本次成绩存入历次成绩表", "xlSaveHistory", 1, false},
      {2, "导出历次成绩表", "xlExportHistory", 1, false},
      {2, "从历次成绩表中删除某次成绩", "xlDelOneGrade", 1, true},
      {2, "清空历次成绩表", "xlClearHistory", 1, false},
      {1, "显示背景", "DisplayBG", 1, true},
      {1, "删除背景", "DelBG", 1, false},
      {1, "关于...", "CustomSoft", 1, true},
  };
  std::vector<Line> got = installed(a.host);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].level, expected[i].level) << i;
    EXPECT_EQ(got[i].caption, expected[i].caption) << i;
    EXPECT_EQ(got[i].action, expected[i].action) << i;
    EXPECT_EQ(got[i].type, expected[i].type) << i;
    EXPECT_EQ(got[i].group, expected[i].group) << i;
  }
  EXPECT_TRUE(a.ui.records.empty());  // 11.0 build 8169 starts silently
  // Running it again appends the menus a second time.
  startup::clsBeginEnd().BeginBl();
  EXPECT_EQ(installed(a.host).size(), 2 * expected.size());
}

TEST(BeginBl, WritesScopeAndSheetCountAndAdaptsTheHost) {
  host::Settings settings;
  settings.scope_word = "县";
  Assistant a({}, settings);
  a.host.set_sheets_in_new_workbook(5);
  a.sheet("考号").select();
  startup::clsBeginEnd().BeginBl();
  EXPECT_EQ(a.get(2, 5), host::Value("县"));
  EXPECT_EQ(a.get(2, 8), host::Value(5));
  EXPECT_EQ(a.host.sheets_in_new_workbook(), 1);
  EXPECT_EQ(a.host.caption(), "岚舟设计室");
  EXPECT_TRUE(a.settings().is_protected());
  EXPECT_EQ(a.book.active_sheet().name(), "设置");
  EXPECT_FALSE(a.host.command_bar("Format").control(4).enabled());
  EXPECT_FALSE(a.host.command_bar("Tools").control(9).enabled());
  EXPECT_FALSE(a.host.command_bar("Tools").control(14).enabled());
  EXPECT_TRUE(a.host.command_bar("Tools").control(10).enabled());

  a.book.set_saved(false);
  startup::clsBeginEnd().EndBl();
  EXPECT_EQ(a.host.sheets_in_new_workbook(), 5);
  EXPECT_TRUE(a.book.saved());
  EXPECT_TRUE(a.host.command_bar("Format").control(4).enabled());
  EXPECT_TRUE(a.host.command_bar("Tools").control(14).enabled());
  EXPECT_TRUE(a.host.quit_requested());
}

TEST(BeginBl, VersionChecksOnlyWarn) {
  struct Case {
    const char* version;
    int build;
    const char* title;
    int style;
  } cases[] = {
      {"11.0", 8169, nullptr, 0},
      {"11.0", 8168, "没有升级到 Office 2003 SP3", host::mb::kExclamation},
      {"12.0", 9999, "Office 版本不支持", host::mb::kCritical},
  };
  for (const auto& c : cases) {
    Assistant a;
    a.host.set_version(c.version, c.build);
    startup::clsBeginEnd().BeginBl();
    if (!c.title) {
      EXPECT_TRUE(a.ui.records.empty());
    } else {
      ASSERT_EQ(a.ui.records.size(), 1u) << c.version;
      EXPECT_EQ(a.ui.records[0].title, c.title);
      EXPECT_EQ(a.ui.records[0].style, c.style);
    }
    EXPECT_EQ(installed(a.host).size(), 28u) << "menus installed all the same";
  }
  Assistant b;
  b.host.set_version("11.0", 100);
  startup::clsBeginEnd().BeginBl();
  EXPECT_EQ(b.ui.records[0].text,
            "您的 Microsoft Office 2003 没有安装 SP3 补丁包，这会造成本程序运行异常。请务必安装 "
            "Office 2003 SP3 "
            "补丁包，有关详情请见《常见问题.doc》。");
}

TEST(BeginBl, WithoutSettingsSheetStopsBeforeTheMenus) {
  Assistant a;
  a.host.set_display_alerts(false);
  a.settings().remove();
  EXPECT_THROW(startup::clsBeginEnd().BeginBl(), host::HostError);
  EXPECT_TRUE(installed(a.host).empty());
}

TEST(ScoreCheck, MarksEveryNonNumberRedAndReportsEach) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学"}));
  host::Sheet& one = a.sheet("一班");
  one.set_value(2, 3, "85");  // text
  one.set_value(3, 3, 0);     // a number
  one.set_value(4, 3, " ");   // a space
  one.set_value(2, 4, 90);
  one.set_value(5, 4, "缺考");
  one.set_value(101, 3, "x");  // below the class
  one.set_value(2, 5, "x");    // beyond the subject count
  a.sheet("二班").set_value(9, 4, "abc");
  startup::clsMenu().mymenu1();
  std::vector<std::string> texts = a.ui.messages();
  ASSERT_EQ(texts.size(), 5u);
  // Each names its cell and what it holds, column by column.
  const char* cells[] = {"一班!C2：“85”", "一班!C4：“ ”", "一班!D5：“缺考”", "二班!D9：“abc”"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(texts[static_cast<std::size_t>(i)],
              std::string("发现一处成绩不是数值型的，请修改过来。【为方便识别，已将其字体颜色设为"
                          "红色】\n") +
                  cells[i]);
  EXPECT_EQ(a.ui.records[0].title, host::kDefaultTitle);
  EXPECT_EQ(texts[4], "检查完毕！");
  EXPECT_EQ(a.ui.records[4].title, "分数校验");
  host::Color red = host::Color::from_rgb(255, 0, 0);
  EXPECT_EQ(one.format(2, 3).font.color, red);
  EXPECT_EQ(one.format(4, 3).font.color, red);
  EXPECT_EQ(one.format(5, 4).font.color, red);
  EXPECT_EQ(a.sheet("二班").format(9, 4).font.color, red);
  EXPECT_NE(one.format(3, 3).font.color, red);
  EXPECT_NE(one.format(101, 3).font.color, red);
  EXPECT_NE(one.format(2, 5).font.color, red);
  EXPECT_EQ(a.book.active_sheet().name(), "设置");
}

TEST(ScoreCheck, ManyTextScoresAreCountedAfterTheFirstFewAndLongClassesChecked) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& one = a.sheet("一班");
  for (std::int32_t r = 2; r <= 130; ++r) one.set_value(r, 2, "生" + std::to_string(r));
  for (std::int32_t r = 120; r <= 127; ++r) one.set_value(r, 3, "缺考");
  startup::clsMenu().mymenu1();
  const std::vector<std::string> texts = a.ui.messages();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_NE(texts[0].find("一班!C120："), std::string::npos) << texts[0];
  EXPECT_EQ(texts[5], "检查完毕！共有 8 处成绩不是数值型，除上面的 5 处外，其余的也已设为红色。");
  EXPECT_EQ(one.format(127, 3).font.color, host::Color::from_rgb(255, 0, 0));
}

TEST(ScoreCheck, NoSubjectsMeansNoScoreColumns) {
  Assistant a(options({"一班"}, {"语文"}));
  a.set(9, 3, 0);
  a.sheet("一班").set_value(2, 3, "坏");
  startup::clsMenu().mymenu1();
  EXPECT_EQ(a.ui.messages(), std::vector<std::string>{"检查完毕！"});
}

TEST(SmallCommands, AboutBoxUpdateAndTheEmptyCommand) {
  host::Settings settings;
  settings.web_address = "https://example.cn/";
  settings.download_address = "https://example.cn/dl/";
  Assistant a({}, settings);
  startup::clsMenu().AboutReg();
  ASSERT_EQ(a.ui.records.size(), 1u);
  EXPECT_EQ(a.ui.records[0].kind, "about");
  EXPECT_EQ(a.ui.records[0].title, "关于 岚舟成绩分析助手2003");
  EXPECT_EQ(a.ui.records[0].text, "欢迎使用 岚舟成绩分析助手2003\n版本 V1.0");
  startup::clsupdate().update();
  EXPECT_EQ(a.ui.records.back().text, "升级成功！");
  EXPECT_EQ(a.ui.records.back().title, "成功");
  auto before = a.ui.records.size();
  startup::clsMenu().mymenu2();
  EXPECT_EQ(a.ui.records.size(), before);
}
