#pragma once
// Zip packages: a reader that streams entries under inflation limits and refuses
// unsafe entry names, and a writer that builds or amends a package.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/read_error.hpp"

struct zip;
struct zip_source;

namespace fileio {

// The inflated bytes a part is streamed in, at a time.
inline constexpr std::size_t kStreamChunk = 64 * 1024;

// Several threads may stream different parts at once; the archive itself is read
// under a lock, one chunk at a time, while the chunks are used outside it.
class ZipReader {
 public:
  // Throws FormatError when the data is no zip archive or an entry name is unsafe.
  static std::unique_ptr<ZipReader> open_file(const std::string& path, ReadLimits limits = {});
  static std::unique_ptr<ZipReader> open_buffer(std::string data, ReadLimits limits = {});
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Part names are matched ignoring case, as the package format asks.
  bool has(std::string_view name) const;
  // Hands the inflated bytes over in chunks; throws FormatError when the entry is
  // missing or corrupt, or the part or package inflates past the limits.
  void stream(std::string_view name, const std::function<void(std::string_view)>& sink);
  std::string read(std::string_view name);
  std::vector<std::string> names() const;
  // The inflated size the archive states for a part (0 when it is missing).
  std::uint64_t stated_size(std::string_view name) const;
  const ReadLimits& limits() const { return limits_; }

 private:
  ZipReader() = default;
  void index_entries();
  // Adds `added` inflated bytes of the part `name` (`part` so far) to the package's
  // count; throws past the limits. Called under the lock.
  void count_inflated(std::string_view name, std::uint64_t part, std::uint64_t added);
  mutable std::mutex mutex_;  // guards archive_ and total_read_
  zip* archive_ = nullptr;
  std::string buffer_;  // backing store for open_buffer
  ReadLimits limits_;
  std::uint64_t total_read_ = 0;
  std::map<std::string, std::uint64_t> index_;  // lower-cased name -> entry index
};

// Builds a new archive, or amends an existing one (replaced and added entries), on close.
// An archive is amended in memory and written back into its own file, so amending makes
// no second file beside it (files made and removed in one folder by many threads at
// once cost the file system dearly).
class ZipWriter {
 public:
  // create: a new archive (an existing file is truncated); otherwise amend `path`.
  ZipWriter(const std::string& path, bool create);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool has(const std::string& name) const;
  // An entry as it stands, what was put in this session included.
  std::string read(const std::string& name) const;
  // Adds or replaces an entry.
  void put(const std::string& name, std::string data);
  // The entries put, in order.
  const std::vector<std::string>& put_names() const { return put_names_; }
  // Writes the archive; throws std::runtime_error with libzip's reason on failure.
  void close();

 private:
  void open_in_memory(const std::string& path);
  void write_back();

  zip* archive_ = nullptr;
  std::vector<std::unique_ptr<std::string>> keep_;  // data must live until close
  // Amending: the file and the source in memory the archive is written into.
  std::string path_;
  zip_source* source_ = nullptr;
  std::vector<std::string> put_names_;
};

}  // namespace fileio
