#include "app/installation.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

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

void read_file(host::Settings& s, const std::string& path, bool must_exist,
               SettingOrigins* origins) {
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
    const std::string key = trim(t.substr(0, eq));
    set_key(s, key, trim(t.substr(eq + 1)), where);
    if (origins) (*origins)[key] = "设置文件 " + where;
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

std::string settings_file_for(const InstallationOptions& o) {
  if (o.settings_file) return *o.settings_file;
  if (const char* f = std::getenv("SCORVANE_SETTINGS"); f && *f) return f;
  return default_settings_file();
}

host::Settings load_installation(const InstallationOptions& o, SettingOrigins* origins) {
  host::Settings s;
  const bool named =
      o.settings_file || (std::getenv("SCORVANE_SETTINGS") && *std::getenv("SCORVANE_SETTINGS"));
  if (std::string file = settings_file_for(o); !file.empty()) read_file(s, file, named, origins);
  for (const auto& e : kEnv)
    if (const char* v = std::getenv(e.var)) {
      set_key(s, e.key, v, std::string("环境变量 ") + e.var);
      if (origins) (*origins)[e.key] = std::string("环境变量 ") + e.var;
    }
  auto option = [&](const char* key, const std::optional<std::string>& v, const char* name) {
    if (!v) return;
    set_key(s, key, *v, name);
    if (origins) (*origins)[key] = name;
  };
  option("scope", o.scope, "--scope");
  option("seed", o.seed, "--seed");
  option("print_command", o.print_command, "--print-command");
  option("save_threads", o.save_threads, "--save-threads");
  return s;
}

void store_setting(const std::string& file, const std::string& name, const std::string& value) {
  if (file.empty()) throw std::runtime_error("找不到设置文件的位置（没有设置 HOME）");
  host::Settings check;
  set_key(check, name, value, name);
  // The file as it stands, its line for `name` replaced (or one added).
  std::vector<std::string> lines;
  bool replaced = false;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string t = trim(line);
      const std::size_t eq = t.find('=');
      const bool comment = t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[';
      if (!comment && eq != std::string::npos && trim(t.substr(0, eq)) == name) {
        if (replaced) continue;  // a later duplicate would override the new value
        line = name + " = " + value;
        replaced = true;
      }
      lines.push_back(line);
    }
  }
  if (!replaced) lines.push_back(name + " = " + value);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(file);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const fs::path temp = path.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const std::string& l : lines) out << l << "\n";
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      throw std::runtime_error("无法写入设置文件“" + file + "”");
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw std::runtime_error("无法写入设置文件“" + file + "”");
  }
}

std::string describe_installation(const host::Settings& s, const SettingOrigins& origins) {
  auto from = [&](const char* key) {
    const auto it = origins.find(key);
    return it == origins.end() ? std::string("（默认）") : "（来自" + it->second + "）";
  };
  auto seed = s.random_seed ? std::to_string(*s.random_seed) : std::string("每次运行随机取");
  auto threads = s.save_threads ? std::to_string(*s.save_threads) : std::string("处理器核数");
  std::ostringstream out;
  out << "scope = " << s.scope_word << "  " << from("scope") << "\n"
      << "password = （不显示）  " << from("password") << "\n"
      << "web_address = " << s.web_address << "  " << from("web_address") << "\n"
      << "download_address = " << s.download_address << "  " << from("download_address") << "\n"
      << "print_command = "
      << (s.print_command.empty() ? "（无：只记录打印请求）" : s.print_command) << "  "
      << from("print_command") << "\n"
      << "seed = " << seed << "  " << from("seed") << "\n"
      << "save_threads = " << threads << "  " << from("save_threads") << "\n";
  return out.str();
}

std::string scope_line(const host::Settings& s, const SettingOrigins& origins) {
  const auto it = origins.find("scope");
  const std::string from = it == origins.end() ? "默认" : "来自" + it->second;
  return "统计范围：" + s.scope_word + "（" + from + "；名次标题为“" + s.scope_word +
         "名次”）。要一次改定，请运行 scorvane config scope 校（或 县、片区、镇、乡）。\n";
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
         "  一次改定  scorvane config scope 校（写入设置文件，以后的命令都使用）\n"
         "  默认      统计范围“镇”，保护密码为系统默认值（不显示），\n"
         "            报表文件在后台保存，同时最多保存的文件数等于处理器核数（0：逐个保存）\n";
}

}  // namespace app
