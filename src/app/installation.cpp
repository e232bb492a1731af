#include "app/installation.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "host/error.hpp"

namespace app {

namespace {

const char* const kScopes[] = {"县", "片区", "镇", "乡", "校"};

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void set_key(host::Settings& s, const std::string& key, const std::string& value,
             const std::string& where) {
  if (key == "scope") {
    bool ok = false;
    for (const char* w : kScopes) ok = ok || value == w;
    if (!ok)
      throw std::runtime_error(where + "：统计范围必须是 县、片区、镇、乡、校 之一，而不是“" +
                               host::quote_input(value) + "”");
    s.scope_word = value;
  } else if (key == "password") {
    if (value.empty()) throw std::runtime_error(where + "：保护密码不能为空");
    s.protection_password = value;
  } else if (key == "web_address") {
    s.web_address = value;
  } else if (key == "download_address") {
    s.download_address = value;
  } else if (key == "print_command") {
    s.print_command = value;
  } else if (key == "seed") {
    char* end = nullptr;
    unsigned long long n = std::strtoull(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] == '-')
      throw std::runtime_error(where + "：随机种子必须是非负整数，而不是“" +
                               host::quote_input(value) + "”");
    s.random_seed = n;
  } else if (key == "save_threads") {
    char* end = nullptr;
    unsigned long n = std::strtoul(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || value[0] == '-' || n > 256)
      throw std::runtime_error(where + "：保存线程数必须是 0 到 256 之间的整数，而不是“" + value +
                               "”");
    s.save_threads = static_cast<unsigned>(n);
  } else {
    throw std::runtime_error(where + "：不认识的设置项“" + host::quote_input(key) + "”");
  }
}

void read_file(host::Settings& s, const std::string& path, bool must_exist) {
  std::ifstream in(path);
  if (!in) {
    if (must_exist) throw std::runtime_error("无法读取设置文件“" + path + "”");
    return;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') continue;
    std::size_t eq = t.find('=');
    std::string where = path + " 第 " + std::to_string(number) + " 行";
    if (eq == std::string::npos) throw std::runtime_error(where + "：应为“名称 = 值”");
    set_key(s, trim(t.substr(0, eq)), trim(t.substr(eq + 1)), where);
  }
}

struct EnvKey {
  const char* var;
  const char* key;
};
constexpr EnvKey kEnv[] = {{"SCORVANE_SCOPE", "scope"},
                           {"SCORVANE_PASSWORD", "password"},
                           {"SCORVANE_WEB_ADDRESS", "web_address"},
                           {"SCORVANE_DOWNLOAD_ADDRESS", "download_address"},
                           {"SCORVANE_PRINT_COMMAND", "print_command"},
                           {"SCORVANE_SEED", "seed"},
                           {"SCORVANE_SAVE_THREADS", "save_threads"}};

}  // namespace

std::string default_settings_file() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    return std::string(x) + "/scorvane/settings.ini";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.config/scorvane/settings.ini";
  return "";
}

host::Settings load_installation(const InstallationOptions& o) {
  host::Settings s;
  if (o.settings_file) {
    read_file(s, *o.settings_file, true);
  } else if (const char* f = std::getenv("SCORVANE_SETTINGS"); f && *f) {
    read_file(s, f, true);
  } else if (std::string d = default_settings_file(); !d.empty()) {
    read_file(s, d, false);
  }
  for (const auto& e : kEnv)
    if (const char* v = std::getenv(e.var)) set_key(s, e.key, v, std::string("环境变量 ") + e.var);
  if (o.scope) set_key(s, "scope", *o.scope, "--scope");
  if (o.seed) set_key(s, "seed", *o.seed, "--seed");
  if (o.print_command) set_key(s, "print_command", *o.print_command, "--print-command");
  if (o.save_threads) set_key(s, "save_threads", *o.save_threads, "--save-threads");
  return s;
}

std::string installation_help() {
  return "安装设置（后者覆盖前者）：\n"
         "  设置文件  --settings FILE，或环境变量 SCORVANE_SETTINGS，否则 " +
         default_settings_file() +
         "（不存在时忽略）\n"
         "            每行“名称 = "
         "值”：scope、password、web_address、download_address、print_command、seed、\n"
         "            save_threads\n"
         "  环境变量  SCORVANE_SCOPE  SCORVANE_PASSWORD  SCORVANE_WEB_ADDRESS  "
         "SCORVANE_DOWNLOAD_ADDRESS\n"
         "            SCORVANE_PRINT_COMMAND  SCORVANE_SEED  SCORVANE_SAVE_THREADS\n"
         "  选项      --scope 县|片区|镇|乡|校   --seed N   --print-command CMD   "
         "--save-threads N\n"
         "  默认      统计范围“镇”，保护密码为系统默认值（不显示），\n"
         "            报表文件在后台保存，同时最多保存的文件数等于处理器核数（0：逐个保存）\n";
}

}  // namespace app
