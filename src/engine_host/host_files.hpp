#pragma once
// File work behind the engine host: workbook files, the desk-label document and the
// print command.

#include <string>

#include "fileio/fileio.hpp"
#include "host/ports.hpp"

namespace engine {
class Application;
class Workbook;
}  // namespace engine

namespace app {

engine::Workbook& open_workbook_file(engine::Application& app, const std::string& path);
// Saves safely (temporary file, then rename) and records the file on the workbook.
// `mode_limit`: the permission bits the file may have at most.
void save_workbook_file(engine::Workbook& wb, const std::string& path,
                        fileio::LinkAtPath link = fileio::LinkAtPath::Follow,
                        unsigned mode_limit = 0777);
void save_label_document(const host::LabelDocument& doc, const std::string& path,
                         unsigned mode_limit = 0777);
// Runs the installation's print command with the file as its last argument, once per
// copy; never through a shell.
void run_print_command(const std::string& command, const std::string& file, int copies);

}  // namespace app
