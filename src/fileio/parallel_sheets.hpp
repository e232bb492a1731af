#pragma once
// The worksheet parts of one package read on several threads: each sheet is parsed
// into its own engine sheet on a worker, largest parts first, and handed over in
// sheet order, so the caller applies what lies around each sheet as a serial read
// would, while later sheets are still being parsed.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fileio/xlsx_sheet_reader.hpp"

namespace fileio {

struct SheetJob {
  engine::Sheet* sheet;
  std::string part;
  bool cut_rows = false;  // its rows parsed in pieces (set by ParallelSheets)
};

// What every sheet's parse shares; each job takes its own copy of `names` (its
// look-up cache is not shared).
struct SheetJobInput {
  const std::vector<engine::TextId>& shared_strings;
  const std::shared_future<void>& strings_read;  // ready once shared_strings is whole
  const StylesTable& styles;
  const engine::formula::SheetNames& names;
  engine::formula::ShapeTable& shapes;
  const std::set<std::uint32_t>& dynamic_arrays;  // cell metadata indexes of dynamic arrays
};

class ParallelSheets {
 public:
  // threads: how many sheets are parsed at once (0: one per core, at most 8; 1: each
  // sheet on the calling thread when it is taken).
  ParallelSheets(ZipReader& zip, std::vector<SheetJob> jobs, SheetJobInput input, unsigned threads);
  // Jobs not yet begun are dropped; the ones running are waited for.
  ~ParallelSheets();
  ParallelSheets(const ParallelSheets&) = delete;
  ParallelSheets& operator=(const ParallelSheets&) = delete;

  // The result of job `i` once it is parsed (the caller's thread parses it when no
  // worker has begun it); rethrows what its parse threw.
  SheetParts take(std::size_t i);

 private:
  enum class State { Waiting, Running, Done };
  struct Slot {
    State state = State::Waiting;
    std::optional<SheetParts> parts;
    std::exception_ptr error;
  };
  void work();
  void run(std::size_t i);  // parses job i, claimed by this thread

  ZipReader& zip_;
  std::vector<SheetJob> jobs_;
  SheetJobInput input_;
  std::vector<std::size_t> order_;  // jobs, largest part first
  std::mutex mutex_;                // guards slots_, next_ and stop_
  std::condition_variable done_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;  // into order_
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace fileio
