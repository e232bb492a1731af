#include "host/attach.hpp"

#include <set>
#include <utility>

namespace host {

namespace {
Application* g_running = nullptr;
int g_item_depth = 0;
std::set<std::string>& notes_given() {
  static std::set<std::string> given;
  return given;
}
}  // namespace

Application& attach() {
  if (!g_running) {
    throw HostError("ActiveX 部件不能创建对象：没有正在运行的电子表格程序（Excel.Application）");
  }
  return *g_running;
}

Application* register_running(Application* app) {
  return std::exchange(g_running, app);
}

ItemRun::ItemRun() {
  ++g_item_depth;
}

ItemRun::~ItemRun() {
  if (--g_item_depth == 0) notes_given().clear();
}

bool first_in_item(const std::string& note) {
  if (g_item_depth == 0) return true;
  return notes_given().insert(note).second;
}

}  // namespace host
