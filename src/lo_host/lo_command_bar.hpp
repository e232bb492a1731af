#pragma once
// The command bars as the commands see them on this host: the menu bar keeps what the
// start-up adds and changes, which the assistant workbook's windows then show (see
// lo_menu_bar.hpp); the built-in bars stand for the host's own menus.

#include <memory>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace lo_host {

class LoControl : public host::CommandBarControl {
 public:
  LoControl(int type, bool temporary) : type_(type), temporary_(temporary) {}
  int type() const override { return type_; }
  std::string caption() const override { return caption_; }
  void set_caption(const std::string& c) override { caption_ = c; }
  std::string on_action() const override { return on_action_; }
  void set_on_action(const std::string& a) override { on_action_ = a; }
  bool begin_group() const override { return begin_group_; }
  void set_begin_group(bool b) override { begin_group_ = b; }
  bool enabled() const override { return enabled_; }
  void set_enabled(bool e) override { enabled_ = e; }
  bool temporary() const override { return temporary_; }
  int count() override { return static_cast<int>(controls_.size()); }
  host::CommandBarControl& control(int index) override;
  host::CommandBarControl& add(int type, bool temporary) override;

 private:
  int type_;
  bool temporary_;
  std::string caption_, on_action_;
  bool begin_group_ = false, enabled_ = true;
  std::vector<std::unique_ptr<LoControl>> controls_;
};

class LoCommandBar : public host::CommandBar {
 public:
  LoCommandBar(std::string name, int builtin_controls);
  std::string name() const override { return name_; }
  int count() override { return static_cast<int>(controls_.size()); }
  host::CommandBarControl& control(int index) override;
  host::CommandBarControl& add(int type, bool temporary) override;
  // The shut-down's clean-up: what the session added goes.
  void remove_temporary();

 private:
  std::string name_;
  std::vector<std::unique_ptr<LoControl>> controls_;
};

}  // namespace lo_host
