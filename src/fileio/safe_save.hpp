#pragma once
// Saving without ever leaving a half-written file: the new content goes to a
// temporary file in the target's folder and is renamed over the target only when
// complete.

#include <stdexcept>
#include <functional>
#include <stdexcept>
#include <string>

namespace fileio {

// Calls write(temp_path) and moves the result to `path`. On any failure the old
// file stays as it was, the temporary file is removed, and engine::Error says
// "无法保存文件“path”：reason".
void safe_save(const std::string& path, const std::function<void(const std::string&)>& write);

// An error of a write step; its text becomes the reason users see.
struct SaveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The reason for an errno value, in users' words.
std::string save_reason(int err);

}  // namespace fileio
