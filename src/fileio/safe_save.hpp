#pragma once
// Saving without ever leaving a half-written file: the new content goes to a
// temporary file in the target's folder and is renamed over the target only when
// complete. A symbolic link is followed, so the real file is replaced in its own
// folder; a read-only file, and a file another program has open, are not replaced.

#include <functional>
#include <stdexcept>
#include <string>

namespace fileio {

// Permission bits a saved file may have at most: a file written from a workbook
// gets no more than the workbook's own (a private workbook gives private copies).
inline constexpr unsigned kAnyMode = 0777;

// Calls write(temp_path) and moves the result to the real file behind `path`. On
// any failure the old file stays as it was, the temporary file is removed, and
// engine::Error says "无法保存文件“path”：reason". A file replaced keeps its permission
// bits, a new one gets the usual ones (umask), either within `mode_limit`.
void safe_save(const std::string& path, const std::function<void(const std::string&)>& write,
               unsigned mode_limit = kAnyMode);
// Same, but `path` itself is replaced: a symbolic link there is replaced by the
// file, never written through (backups).
void replace_file(const std::string& path, const std::function<void(const std::string&)>& write,
                  unsigned mode_limit = kAnyMode);
// Why a save of `path` would be refused before anything is written: the real file is
// read-only, or another program keeps its lock file beside it; "" when it would not.
std::string replace_refusal(const std::string& path);
// The permission bits of the real file behind `path` (kAnyMode when there is none).
unsigned file_mode(const std::string& path);
// Takes from the file at `path` the permission bits outside `mode_limit` (for a file
// another program wrote).
void limit_mode(const std::string& path, unsigned mode_limit);
// A new empty temporary file beside `file` (private, named as saves name theirs, so
// what a killed run left is found and removed); engine::Error when none can be made.
std::string create_temporary(const std::string& file);
// Calls fsync on a folder, so that a rename in it lasts.
void sync_folder(const std::string& folder);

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
