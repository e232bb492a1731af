#include "fileio/save_queue.hpp"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/address.hpp"
#include "fileio/safe_save.hpp"

// libxlsxwriter stamps every file with gmtime(), whose result lives in one static
// buffer shared by all threads; files finished at once would race on it. This process
// gives each thread its own.
extern "C" struct tm* gmtime(const time_t* t) noexcept {
  thread_local struct tm result;
  return gmtime_r(t, &result);
}

namespace fileio {

namespace {
constexpr std::size_t kTrimAfterCells = 100'000;
}  // namespace

void check_can_save(const std::string& path, LinkAtPath link) {
  auto refuse = [&](const std::string& reason) {
    throw engine::Error("无法保存文件“" + path + "”：" + reason);
  };
  if (path.empty()) refuse("文件名为空");
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) refuse(save_reason(EISDIR));
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  // The save makes a file in the folder and renames it over the target: it needs to
  // write to the folder, and nothing more.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) refuse(save_reason(errno));
  if (!std::filesystem::is_directory(folder, ec)) refuse(save_reason(ENOTDIR));
  // A link there is replaced, not followed, by a save that does not follow it.
  if (link == LinkAtPath::Replace && std::filesystem::is_symlink(path, ec)) return;
  if (std::string why = replace_refusal(path); !why.empty()) refuse(why);
}

SaveQueue::SaveQueue(unsigned threads) : threads_(threads) {
  for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
}

SaveQueue::~SaveQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

std::string SaveQueue::run(Job& job) {
  try {
    if (job.book) {
      job.file = prepare_xlsx(*job.book, job.path, job.link, job.mode_limit);
      job.book.reset();
    }
    const bool large = job.file->cell_count() >= kTrimAfterCells;
    job.file->finish();
    job.file.reset();
    // Each worker allocates from an arena of its own, which keeps what a large file
    // freed; without this the freed memory of every worker adds up to the peak. Small
    // files leave little, and trimming after each would cost more than it gives back.
    if (large) ::malloc_trim(0);
    return {};
  } catch (const std::exception& e) {
    job.book.reset();
    job.file.reset();
    return e.what();
  }
}

void SaveQueue::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::string failure = run(job);
    lock.lock();
    const std::string& path = job.path;
    if (!failure.empty()) {
      failures_.emplace(job.seq, std::move(failure));
      failed_paths_.emplace(job.seq, path);
    } else {
      finished_.push_back(path);
      // Written after all: an earlier failure of this file no longer holds.
      for (auto it = failed_paths_.begin(); it != failed_paths_.end();)
        if (it->second == path) {
          failures_.erase(it->first);
          it = failed_paths_.erase(it);
        } else {
          ++it;
        }
    }
    pending_paths_.erase(path);
    --in_flight_;
    job_done_.notify_all();
  }
}

void SaveQueue::throw_failure(std::unique_lock<std::mutex>& lock,
                              std::map<std::uint64_t, std::string>::iterator it) {
  std::string message = std::move(it->second);
  failed_paths_.erase(it->first);
  failures_.erase(it);
  lock.unlock();
  throw engine::Error(message);
}

void SaveQueue::submit(std::unique_ptr<PreparedXlsx> file) {
  Job job{0, file->path(), std::move(file)};
  enqueue(std::move(job));
}

void SaveQueue::submit(std::unique_ptr<engine::Workbook> book, const std::string& path,
                       LinkAtPath link, unsigned mode_limit) {
  Job job{0, path, nullptr, std::move(book), link, mode_limit};
  enqueue(std::move(job));
}

void SaveQueue::enqueue(Job job) {
  if (threads_ == 0) {
    std::string failure = run(job);
    if (!failure.empty()) throw engine::Error(failure);
    std::lock_guard lock(mutex_);
    finished_.push_back(job.path);
    return;
  }
  std::unique_lock lock(mutex_);
  const std::size_t limit = 8 * static_cast<std::size_t>(threads_);
  job_done_.wait(lock, [&] { return !pending_paths_.count(job.path) && in_flight_ < limit; });
  pending_paths_.insert(job.path);
  ++in_flight_;
  job.seq = next_seq_++;
  queue_.push_back(std::move(job));
  work_ready_.notify_one();
}

bool SaveQueue::pending(const std::string& path) {
  std::lock_guard lock(mutex_);
  return pending_paths_.count(path) > 0;
}

void SaveQueue::wait_for(const std::string& path) {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return !pending_paths_.count(path); });
  for (auto it = failed_paths_.begin(); it != failed_paths_.end(); ++it)
    if (it->second == path) throw_failure(lock, failures_.find(it->first));
}

std::vector<std::string> SaveQueue::take_finished() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

void SaveQueue::wait_all() {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return in_flight_ == 0; });
  if (failures_.empty()) return;
  auto first = failures_.begin();
  std::string message = std::move(first->second);
  failures_.clear();
  failed_paths_.clear();
  lock.unlock();
  throw engine::Error(message);
}

}  // namespace fileio
