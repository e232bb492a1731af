#pragma once
// Classes created by programmatic identifier ("scorvane." + class name, any letter
// case) and called late-bound by method name.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/value.hpp"

namespace host {

inline constexpr const char* kLibraryName = "scorvane";

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  virtual std::string class_name() const = 0;
  virtual std::vector<std::string> method_names() const = 0;
  // Calls a method by name (any letter case). Arguments are passed by reference:
  // a method may change them. HostError for an unknown method or wrong arguments.
  virtual Variant invoke(const std::string& method, std::vector<Variant>& args) = 0;
};

struct ClassEntry {
  std::string name;                  // "clsRptGradeList"
  std::vector<std::string> methods;  // in interface order
  std::function<std::unique_ptr<AutomationObject>()> create;
};

class ClassTable {
 public:
  static ClassTable& instance();
  void add(ClassEntry entry);
  const std::vector<ClassEntry>& entries() const { return entries_; }
  // By programmatic identifier, ignoring case; HostError when not registered.
  std::unique_ptr<AutomationObject> create(const std::string& prog_id) const;
  const ClassEntry* find(const std::string& prog_id) const;

 private:
  std::vector<ClassEntry> entries_;
};

// Shorthand: ClassTable::instance().create(prog_id).
std::unique_ptr<AutomationObject> create_object(const std::string& prog_id);

// Helper for classes whose methods take no arguments: a table of name -> member.
template <class T>
class SimpleAutomation : public AutomationObject {
 public:
  using Method = void (T::*)();
  SimpleAutomation(std::string cls, std::vector<std::pair<std::string, Method>> methods)
      : cls_(std::move(cls)), methods_(std::move(methods)) {}
  std::string class_name() const override { return cls_; }
  std::vector<std::string> method_names() const override {
    std::vector<std::string> out;
    for (auto& m : methods_) out.push_back(m.first);
    return out;
  }
  Variant invoke(const std::string& method, std::vector<Variant>& args) override;

 private:
  std::string cls_;
  std::vector<std::pair<std::string, Method>> methods_;
  T object_;
};

bool same_name(const std::string& a, const std::string& b);  // ASCII case-insensitive
[[noreturn]] void throw_unknown_method(const std::string& cls, const std::string& method);
[[noreturn]] void throw_wrong_arguments(const std::string& cls, const std::string& method);

template <class T>
Variant SimpleAutomation<T>::invoke(const std::string& method, std::vector<Variant>& args) {
  for (auto& [name, member] : methods_) {
    if (same_name(name, method)) {
      if (!args.empty()) throw_wrong_arguments(cls_, name);
      (object_.*member)();
      return Variant();
    }
  }
  throw_unknown_method(cls_, method);
}

}  // namespace host
