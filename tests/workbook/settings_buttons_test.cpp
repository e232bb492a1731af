// The settings sheet's buttons get their names and macros back after a program kept
// only their captions.
#include <gtest/gtest.h>

#include "assistant_fixture.hpp"
#include "host/error.hpp"
#include "workbook/settings_buttons.hpp"

using testing_support::Assistant;
using testing_support::options;

TEST(SettingsButtons, ButtonsKnownByCaptionTakeBackTheirNamesAndMacros) {
  Assistant a(options({"一班"}, {"语文"}));
  host::Sheet& s = a.settings();
  // As other programs leave them: generic names and no macro, or the name kept and
  // the macro lost.
  s.button("CmdBtnchangeBJ")->set_macro("");
  s.button("CmdBtnchangeXK")->set_name("Button 2");
  s.button("Button 2")->set_macro("");
  s.button("CmdBtnOneBtn")->set_name("Button 3");
  s.button("Button 3")->set_macro("");
  s.add_button("Button 9", "别的按钮", "Other", true);
  EXPECT_THROW(s.button("Button 9")->set_name("button 3"), host::HostError);

  EXPECT_EQ(workbook::restore_settings_buttons(s), 3);
  for (const workbook::ButtonSpec& spec : workbook::settings_buttons()) {
    host::CommandButton* b = s.button(spec.name);
    ASSERT_NE(b, nullptr) << spec.name;
    EXPECT_EQ(b->caption(), spec.caption);
    EXPECT_EQ(b->macro(), spec.macro);
  }
  EXPECT_EQ(s.button("Button 9")->macro(), "Other") << "a button of the user is left alone";
  EXPECT_EQ(s.button("Button 2"), nullptr);
  EXPECT_EQ(workbook::restore_settings_buttons(s), 0);
}
