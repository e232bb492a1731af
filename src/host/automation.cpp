#include "host/automation.hpp"

#include "host/error.hpp"

namespace host {

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void throw_unknown_method(const std::string& cls, const std::string& method) {
  throw HostError("对象不支持该属性或方法：" + cls + "." + method);
}

void throw_wrong_arguments(const std::string& cls, const std::string& method) {
  throw HostError("参数的个数或类型不正确：" + cls + "." + method);
}

ClassTable& ClassTable::instance() {
  static ClassTable table;
  return table;
}

void ClassTable::add(ClassEntry entry) {
  for (auto& e : entries_) {
    if (same_name(e.name, entry.name)) {
      e = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

const ClassEntry* ClassTable::find(const std::string& prog_id) const {
  std::string prefix = std::string(kLibraryName) + ".";
  if (prog_id.size() <= prefix.size() || !same_name(prog_id.substr(0, prefix.size()), prefix)) {
    return nullptr;
  }
  std::string cls = prog_id.substr(prefix.size());
  for (const auto& e : entries_)
    if (same_name(e.name, cls)) return &e;
  return nullptr;
}

std::unique_ptr<AutomationObject> ClassTable::create(const std::string& prog_id) const {
  const ClassEntry* e = find(prog_id);
  if (!e) throw HostError("ActiveX 部件不能创建对象：" + prog_id);
  return e->create();
}

std::unique_ptr<AutomationObject> create_object(const std::string& prog_id) {
  return ClassTable::instance().create(prog_id);
}

}  // namespace host
