#include "fileio/parallel_sheets.hpp"

#include <algorithm>
#include <numeric>

#include "fileio/xml_sax.hpp"

namespace fileio {

ParallelSheets::ParallelSheets(ZipReader& zip, std::vector<SheetJob> jobs, SheetJobInput input,
                               unsigned threads)
    : zip_(zip), jobs_(std::move(jobs)), input_(input), slots_(jobs_.size()) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  if (threads <= 1 || jobs_.empty()) return;
  // The largest parts take longest: begun first, they end no later than the rest.
  std::vector<std::uint64_t> sizes;
  for (const auto& j : jobs_) sizes.push_back(zip_.stated_size(j.part));
  order_.resize(jobs_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  // The largest parts are cut into pieces, as far as the memory that takes allows
  // (each is held whole meanwhile); the others stream.
  constexpr std::uint64_t kHeldBytes = std::uint64_t{200} << 20;
  std::uint64_t held = 0;
  for (std::size_t i : order_) {
    if (sizes[i] < zip_.limits().cut_part_bytes || (held > 0 && held + sizes[i] > kHeldBytes))
      continue;
    jobs_[i].cut_rows = true;
    held += sizes[i];
  }
  // The caller's thread parses too, in take().
  const std::size_t workers = std::min<std::size_t>(threads - 1, jobs_.size() - 1);
  for (std::size_t k = 0; k < workers; ++k) workers_.emplace_back([this] { work(); });
}

ParallelSheets::~ParallelSheets() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  for (auto& w : workers_) w.join();
}

void ParallelSheets::work() {
  for (;;) {
    std::size_t i;
    {
      std::lock_guard lock(mutex_);
      while (next_ < order_.size() && slots_[order_[next_]].state != State::Waiting) ++next_;
      if (stop_ || next_ == order_.size()) return;
      i = order_[next_++];
      slots_[i].state = State::Running;
    }
    run(i);
  }
}

void ParallelSheets::run(std::size_t i) {
  std::optional<SheetParts> parts;
  std::exception_ptr error;
  try {
    engine::formula::SheetNames names = input_.names;
    SheetInput in{*jobs_[i].sheet, input_.shared_strings, input_.strings_read,   input_.styles,
                  names,           input_.shapes,         input_.dynamic_arrays, jobs_[i].cut_rows};
    parts = read_sheet(zip_, jobs_[i].part, in);
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    slots_[i].parts = std::move(parts);
    slots_[i].error = error;
    slots_[i].state = State::Done;
  }
  done_.notify_all();
}

SheetParts ParallelSheets::take(std::size_t i) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_.at(i);
  if (slot.state == State::Waiting) {
    slot.state = State::Running;
    lock.unlock();
    run(i);
    lock.lock();
  }
  done_.wait(lock, [&] { return slot.state == State::Done; });
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(*slot.parts);
}

}  // namespace fileio
