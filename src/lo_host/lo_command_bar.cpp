#include "lo_host/lo_command_bar.hpp"

#include <algorithm>

namespace lo_host {

namespace {

template <class T>
host::CommandBarControl& at(std::vector<std::unique_ptr<T>>& v, int index,
                            const std::string& owner) {
  if (index < 1 || index > static_cast<int>(v.size()))
    throw host::HostError("命令栏“" + owner + "”没有第 " + std::to_string(index) + " 个控件");
  return *v[static_cast<std::size_t>(index - 1)];
}

}  // namespace

host::CommandBarControl& LoControl::control(int index) {
  return at(controls_, index, caption_);
}

host::CommandBarControl& LoControl::add(int type, bool temporary) {
  if (type_ != 10) throw host::HostError("只有弹出式菜单可以添加控件");
  controls_.push_back(std::make_unique<LoControl>(type, temporary));
  return *controls_.back();
}

LoCommandBar::LoCommandBar(std::string name, int builtin_controls) : name_(std::move(name)) {
  for (int i = 0; i < builtin_controls; ++i)
    controls_.push_back(std::make_unique<LoControl>(10, false));
}

host::CommandBarControl& LoCommandBar::control(int index) {
  return at(controls_, index, name_);
}

host::CommandBarControl& LoCommandBar::add(int type, bool temporary) {
  controls_.push_back(std::make_unique<LoControl>(type, temporary));
  return *controls_.back();
}

void LoCommandBar::remove_temporary() {
  std::erase_if(controls_, [](const auto& c) { return c->temporary(); });
}

}  // namespace lo_host
