#include "prepare/working_sheet.hpp"

#include <string>

namespace prepare {

void require_no_working_sheets(host::Workbook& book, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (book.find_sheet(name) != nullptr) {
      throw host::HostError(std::string("工作表“") + name +
                            "”已存在，可能是上次运行中途停止时留下的。请删除该工作表后再运行。");
    }
  }
}

void remove_working_sheets(host::Application& app, host::Workbook& book,
                           std::initializer_list<const char*> names) {
  app.set_display_alerts(false);
  for (const char* name : names) {
    if (host::Sheet* s = book.find_sheet(name)) s->remove();
  }
  app.set_display_alerts(true);
}

}  // namespace prepare
