#pragma once
// Finishing prepared workbook files on a few worker threads while the command that
// made them goes on. A worker runs PreparedXlsx::finish(), which reads nothing of the
// engine; everything it needs was copied out of the engine when the file was
// prepared. A workbook closed right after its save comes whole instead: the worker
// owns it, prepares its file, frees it and finishes the file, reading nothing but the
// workbook and the process-wide text and style pools (safe to read while the command
// adds to them).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/workbook.hpp"
#include "fileio/fileio.hpp"

namespace fileio {

// Throws engine::Error "无法保存文件“path”：reason" when `path` could not be saved
// (no such folder, no permission, a folder of that name, a read-only file or one
// another program has open); creates nothing.
void check_can_save(const std::string& path, LinkAtPath link = LinkAtPath::Follow);

class SaveQueue {
 public:
  // `threads` workers; 0 finishes every file at once on the caller's thread.
  explicit SaveQueue(unsigned threads);
  // Waits for every queued file; failures not yet collected are dropped.
  ~SaveQueue();
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;

  // Queues a file: after an earlier file of the same path, and only while fewer than
  // eight per worker wait (prepared files must not pile up in memory while the disk
  // syncs). An earlier file's failure is not thrown here, where it would pass for this
  // file's: wait_for and wait_all tell it.
  void submit(std::unique_ptr<PreparedXlsx> file);
  // Queues a closed workbook (detached from its application: engine::Workbook::detach)
  // to be prepared and written to `path` on a worker, as submit() queues a prepared
  // file; a failure to prepare it is told as a failure to write it.
  void submit(std::unique_ptr<engine::Workbook> book, const std::string& path, LinkAtPath link,
              unsigned mode_limit);
  // True while a file of `path` is queued or being written.
  bool pending(const std::string& path);
  // Waits until no file of `path` is pending; throws that file's failure.
  void wait_for(const std::string& path);
  // Waits for every file; throws the first failure (in the order the files came),
  // forgetting the others.
  void wait_all();
  // The files written since the last call, in the order they were finished.
  std::vector<std::string> take_finished();

 private:
  struct Job {
    std::uint64_t seq;
    std::string path;
    std::unique_ptr<PreparedXlsx> file;
    // A workbook still to be prepared, in place of `file`.
    std::unique_ptr<engine::Workbook> book;
    LinkAtPath link = LinkAtPath::Follow;
    unsigned mode_limit = 0;
  };
  void enqueue(Job job);
  // Prepares the job's workbook if it came whole, then writes the file; "" or the failure.
  static std::string run(Job& job);
  void work();
  [[noreturn]] void throw_failure(std::unique_lock<std::mutex>& lock,
                                  std::map<std::uint64_t, std::string>::iterator it);

  const unsigned threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_, job_done_;
  std::deque<Job> queue_;
  std::set<std::string> pending_paths_;
  std::map<std::uint64_t, std::string> failures_;  // by seq: the message
  std::map<std::uint64_t, std::string> failed_paths_;
  std::vector<std::string> finished_;
  std::size_t in_flight_ = 0;
  std::uint64_t next_seq_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace fileio
