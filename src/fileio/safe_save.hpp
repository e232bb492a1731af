#pragma once
// Saving without ever leaving a half-written file: the new content goes to a
// temporary file in the target's folder and is renamed over the target only when
// complete. A symbolic link is followed, so the real file is replaced in its own
// folder; a read-only file, and a file another program has open, are not replaced.

#include <functional>
#include <stdexcept>
#include <string>

namespace fileio {

// Calls write(temp_path) and moves the result to the real file behind `path`. On
// any failure the old file stays as it was, the temporary file is removed, and
// engine::Error says "无法保存文件“path”：reason".
void safe_save(const std::string& path, const std::function<void(const std::string&)>& write);
// Same, but `path` itself is replaced: a symbolic link there is replaced by the
// file, never written through (backups).
void replace_file(const std::string& path, const std::function<void(const std::string&)>& write);

// A private folder beside `file` for a library's scratch files, removed with the
// object; named like the temporary files, so what a killed run left is found.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& file);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file a save of `path` replaces: symbolic links followed to their end.
std::string save_target(const std::string& path);
// Removes the temporary files that saves of processes no longer running left in
// `folder` (a killed run); returns how many.
int remove_stale_temporaries(const std::string& folder);

// An error of a write step; its text becomes the reason users see.
struct SaveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The reason for an errno value, in users' words.
std::string save_reason(int err);

}  // namespace fileio
