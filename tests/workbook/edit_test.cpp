#include <gtest/gtest.h>

#include "assistant_fixture.hpp"
#include "engine/workbook.hpp"
#include "workbook/edit_bj_xk.hpp"

using testing_support::Assistant;
using testing_support::options;

namespace {

const std::string kPassword = "=pzkr+317";

// Types into the settings sheet as the user does while an edit is open.
void type(Assistant& a, int row, int col, const host::Value& v) {
  a.settings().set_value(row, col, v);  // refused unless the cell is unlocked
}

struct EditState {
  bool button_shown, copy_exists, names_unlocked;
};
EditState class_edit(Assistant& a) {
  return {a.settings().button("CmdBtnchangeBJ")->visible(), a.book.find_sheet("temp") != nullptr,
          !a.settings().format(21, 1).locked};
}

}  // namespace

TEST(EditBJ, RenamesClassSheetsAndClosesTheEdit) {
  Assistant a(options({"一班", "二班", "三班"}, {"语文"}));
  workbook::clsEditBjXk edit;
  edit.EditBJ();
  EXPECT_EQ(a.ui.records.back().title, "操作提示");
  EXPECT_EQ(a.ui.records.back().style, host::mb::kInformation);
  EditState open = class_edit(a);
  EXPECT_TRUE(open.button_shown && open.copy_exists && open.names_unlocked);
  EXPECT_EQ(a.sheet("temp").visibility(), host::Visibility::VeryHidden);
  EXPECT_TRUE(a.settings().is_protected());
  EXPECT_THROW(type(a, 5, 1, "x"), host::HostError);  // still protected elsewhere

  type(a, 22, 1, "高一(2)班");
  a.sheet("一班").set_value(1, 1, "被改过");
  edit.EditBJok();
  EXPECT_EQ(a.ui.records.back().text, "班级名称修改成功。");
  EXPECT_EQ(a.ui.records.back().title, "修改成功");
  EXPECT_EQ(a.book.find_sheet("二班"), nullptr);
  host::Sheet& renamed = a.sheet("高一(2)班");
  EXPECT_EQ(renamed.value(2, 1), host::Value("高一(2)班"));
  EXPECT_EQ(renamed.value(100, 1), host::Value("高一(2)班"));
  EXPECT_EQ(a.sheet("一班").value(1, 1), host::Value("班级"));
  EditState closed = class_edit(a);
  EXPECT_FALSE(closed.button_shown || closed.copy_exists || closed.names_unlocked);
  EXPECT_TRUE(a.settings().is_protected());
  // The student count formula follows the renamed sheet.
  renamed.set_value(2, 2, "张三");
  EXPECT_EQ(a.get(22, 3), host::Value(1));
}

TEST(EditBJ, SwapsNamesAndChangesOnlyLetterCase) {
  Assistant a(options({"甲班", "乙班", "class c"}, {"语文"}));
  a.sheet("甲班").set_value(2, 2, "甲的学生");
  workbook::clsEditBjXk edit;
  edit.EditBJ();
  type(a, 21, 1, "乙班");
  type(a, 22, 1, "甲班");
  type(a, 23, 1, "Class C");
  edit.EditBJok();
  EXPECT_EQ(a.ui.records.back().text, "班级名称修改成功。");
  EXPECT_EQ(a.sheet("乙班").value(2, 2), host::Value("甲的学生"));
  EXPECT_EQ(a.sheet("乙班").value(50, 1), host::Value("乙班"));
  EXPECT_EQ(a.sheet("Class C").name(), "Class C");
}

TEST(EditBJ, RefusedNamesChangeNothingAndKeepTheEditOpen) {
  struct Case {
    host::Value second;
    const char* message_part;
  } cases[] = {
      {host::Value(), "班级名称不能为空值！请修改。（如果本模板班级有多余，请不要删除它）"},
      {host::Value(0), "班级名称不能为空值！"},
      {host::Value(701), "班级名称不能为全数字的！请修改。"},
      {host::Value("三班"), "重复"},
      {host::Value("一/班"), "不能用作工作表名称"},
      {host::Value("考号"), "与工作表“考号”重名"},
      {host::Value("这是一个非常非常非常非常非常非常非常非常非常非常非常非常长的班级名称"), "31"},
  };
  for (const auto& c : cases) {
    Assistant a(options({"一班", "二班", "三班"}, {"语文"}));
    workbook::clsEditBjXk edit;
    edit.EditBJ();
    type(a, 21, 1, "新一班");
    type(a, 22, 1, c.second);
    edit.EditBJok();
    const auto& box = a.ui.records.back();
    EXPECT_NE(box.text.find(c.message_part), std::string::npos)
        << box.text << " for " << c.second.as_text();
    EXPECT_EQ(box.title, "班级名称不合法");
    EXPECT_NE(a.book.find_sheet("一班"), nullptr) << "renamed before all names passed";
    EXPECT_NE(a.book.find_sheet("二班"), nullptr);
    EditState still = class_edit(a);
    EXPECT_TRUE(still.button_shown && still.copy_exists && still.names_unlocked) << box.text;
  }
}

TEST(EditBJ, StartingTwiceKeepsTheFirstCopyOfTheOldNames) {
  Assistant a(options({"一班", "二班"}, {"语文"}));
  workbook::clsEditBjXk edit;
  edit.EditBJ();
  type(a, 21, 1, "新一班");
  std::int32_t sheets = a.book.sheet_count();
  edit.EditBJ();
  EXPECT_EQ(a.book.sheet_count(), sheets);
  EXPECT_EQ(a.sheet("temp").value(1, 1), host::Value("一班"));
  edit.EditBJok();
  EXPECT_NE(a.book.find_sheet("新一班"), nullptr);
  EXPECT_EQ(a.book.find_sheet("temp"), nullptr);
}

TEST(EditBJ, ConfirmWithoutAnOpenEditSaysSo) {
  Assistant a(options({"一班"}, {"语文"}));
  workbook::clsEditBjXk().EditBJok();
  EXPECT_NE(a.ui.records.back().text.find("没有正在进行的班级名称修改"), std::string::npos);
  EXPECT_NE(a.book.find_sheet("一班"), nullptr);
}

TEST(EditXK, TwoSubjectsOfOneNameAreRefusedAndTheEditStaysOpen) {
  Assistant a(options({"一班"}, {"语文", "数学"}));
  workbook::clsEditBjXk edit;
  edit.EditXK();
  type(a, 20, 7, "语文");
  edit.EditXKok();
  EXPECT_EQ(a.ui.records.back().title, "学科名称不合法");
  EXPECT_NE(a.ui.records.back().text.find("“语文”重复了"), std::string::npos)
      << a.ui.records.back().text;
  // Nothing written, the names still open for mending and the button still shown.
  EXPECT_EQ(a.sheet("一班").value(1, 4), host::Value("数学"));
  EXPECT_TRUE(a.settings().button("CmdBtnchangeXK")->visible());
  type(a, 20, 7, "英语");
  edit.EditXKok();
  EXPECT_EQ(a.ui.records.back().text, "学科名称修改成功。");
  EXPECT_EQ(a.sheet("一班").value(1, 4), host::Value("英语"));
}

TEST(EditXK, WritesHeadingsIntoEveryClassSheet) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学", "英语", "物理"}));
  workbook::clsEditBjXk edit;
  EXPECT_THROW(type(a, 20, 6, "x"), host::HostError);
  edit.EditXK();
  EXPECT_TRUE(a.settings().button("CmdBtnchangeXK")->visible());
  EXPECT_EQ(a.ui.records.back().title, "操作提示");
  type(a, 20, 6, "政治");
  type(a, 20, 7, "历史");
  a.settings().clear_contents({20, 8, 20, 9});
  a.sheet("考号").select();  // the confirm works on the settings sheet wherever it starts
  edit.EditXKok();
  for (const char* cls : {"一班", "二班"}) {
    host::Sheet& s = a.sheet(cls);
    EXPECT_EQ(s.value(1, 2), host::Value("姓名"));
    EXPECT_EQ(s.value(1, 3), host::Value("政治"));
    EXPECT_EQ(s.value(1, 4), host::Value("历史"));
    for (int c = 5; c <= 14; ++c) EXPECT_TRUE(s.value(1, c).is_empty()) << cls << c;
  }
  EXPECT_FALSE(a.settings().button("CmdBtnchangeXK")->visible());
  EXPECT_TRUE(a.settings().format(20, 6).locked);
  EXPECT_EQ(a.ui.records.back().text, "学科名称修改成功。");
  EXPECT_EQ(a.book.active_sheet().name(), "设置");
}

// A workbook saved by a program that drops command buttons: both edits still open,
// name what runs the confirm instead, and close without the button.
TEST(EditBjXk, MissingConfirmButtonsNameTheMacroThatConfirms) {
  Assistant a(options({"一班", "二班"}, {"语文", "数学"}));
  a.host.engine_workbook(a.book).find_sheet("设置")->buttons.clear();
  workbook::clsEditBjXk edit;

  edit.EditBJ();
  const std::string& classes = a.ui.records.back().text;
  EXPECT_NE(classes.find("changeBJok"), std::string::npos) << classes;
  EXPECT_NE(classes.find("scorvane.clsEditBjXk.EditBJok"), std::string::npos) << classes;
  type(a, 22, 1, "高一(2)班");
  edit.EditBJok();
  EXPECT_EQ(a.ui.records.back().text, "班级名称修改成功。");
  EXPECT_NE(a.book.find_sheet("高一(2)班"), nullptr);
  EXPECT_EQ(a.book.find_sheet("temp"), nullptr);

  edit.EditXK();
  const std::string& subjects = a.ui.records.back().text;
  EXPECT_NE(subjects.find("changeXKok"), std::string::npos) << subjects;
  EXPECT_NE(subjects.find("scorvane.clsEditBjXk.EditXKok"), std::string::npos) << subjects;
  type(a, 20, 7, "英语");
  edit.EditXKok();
  EXPECT_EQ(a.ui.records.back().text, "学科名称修改成功。");
  EXPECT_EQ(a.sheet("一班").value(1, 4), host::Value("英语"));
}
