#include "app/host_files.hpp"

#include "fileio/fileio.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <sstream>
#include <vector>

#include "engine/application.hpp"
#include "fileio/fileio.hpp"

extern char** environ;

namespace app {

engine::Workbook& open_workbook_file(engine::Application& app, const std::string& path) {
  return fileio::open_workbook(app, path);
}

void save_workbook_file(engine::Workbook& wb, const std::string& path) {
  fileio::save_workbook(wb, path);
}

void save_label_document(const host::LabelDocument& doc, const std::string& path) {
  (void)doc;
  throw engine::Error("无法保存文件“" + path + "”：文件读写尚未接入");
}

void run_print_command(const std::string& command, const std::string& file, int copies) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) throw engine::Error("打印命令为空");
  words.push_back(file);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (int i = 0; i < copies; ++i) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw engine::Error("无法运行打印命令“" + words.front() + "”");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw engine::Error("打印命令“" + words.front() + "”未能打印“" + file + "”");
    }
  }
}

}  // namespace app
