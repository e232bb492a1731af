#include "host/attach.hpp"

namespace host {

namespace {
Application* g_running = nullptr;
}

Application& attach() {
  if (!g_running) {
    throw HostError("ActiveX 部件不能创建对象：没有正在运行的电子表格程序（Excel.Application）");
  }
  return *g_running;
}

void register_running(Application* app) {
  g_running = app;
}

}  // namespace host
