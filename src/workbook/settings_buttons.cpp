#include "workbook/settings_buttons.hpp"

#include "host/automation.hpp"

namespace workbook {

namespace {

constexpr ButtonSpec kButtons[] = {
    {"CmdBtnchangeBJ", "确定修改班级名称", "changeBJok", false},
    {"CmdBtnchangeXK", "确定修改学科名称", "changeXKok", false},
    {"CmdBtnOneBtn", "一键分析", "MOneBtnAnalyse", true},
};

}  // namespace

std::span<const ButtonSpec> settings_buttons() {
  return kButtons;
}

int restore_settings_buttons(host::Sheet& settings) {
  int repaired = 0;
  for (const ButtonSpec& spec : kButtons) {
    // Kept by its name but not its macro (as some programs re-save form buttons).
    if (host::CommandButton* b = settings.button(spec.name)) {
      if (b->macro().empty()) {
        b->set_macro(spec.macro);
        ++repaired;
      }
      continue;
    }
    for (host::CommandButton* b : settings.buttons()) {
      if (b->caption() != spec.caption) continue;
      bool ours = false;
      for (const ButtonSpec& other : kButtons)
        ours = ours || host::same_name(b->name(), other.name);
      if (ours) continue;
      b->set_name(spec.name);
      b->set_macro(spec.macro);
      ++repaired;
      break;
    }
  }
  return repaired;
}

}  // namespace workbook
