#include "engine/string_pool.hpp"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "engine/leak_check.hpp"

namespace engine {

namespace {

// Texts live in fixed chunks that never move, so text_of reads without a lock while
// another thread interns: an id is only handed out once its text is in place.
constexpr unsigned kChunkBits = 15;
constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
constexpr std::size_t kMaxChunks = (std::size_t{1} << 32) >> kChunkBits;

struct Pool {
  std::mutex mutex;  // guards interning: `ids`, `count` and new chunks
  std::unordered_map<std::string_view, TextId> ids;
  std::size_t count = 0;
  std::atomic<std::size_t> published{0};  // texts text_of may read
  std::unique_ptr<std::atomic<std::string*>[]> chunks =
      std::make_unique<std::atomic<std::string*>[]>(kMaxChunks);
  ~Pool() {
    for (std::size_t i = 0; i < kMaxChunks; ++i) delete[] chunks[i].load();
  }
};

Pool& pool() {
  if constexpr (kFreesAtExit) {
    static Pool p;
    return p;
  } else {
    static Pool& p = *new Pool;  // left to the operating system at exit
    return p;
  }
}

// The texts this thread interned last, by hash: reports write the same headings on
// every slip, and an id once handed out names its text for good, so a repeat is
// answered without the lock.
struct Recent {
  static constexpr std::size_t kSlots = 256;
  std::array<std::optional<TextId>, kSlots> ids;
};

}  // namespace

TextId intern_text(std::string_view text) {
  thread_local Recent recent;
  std::optional<TextId>& seen =
      recent.ids[std::hash<std::string_view>{}(text) & (Recent::kSlots - 1)];
  if (seen && text_of(*seen) == text) return *seen;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  auto it = p.ids.find(text);
  if (it != p.ids.end()) {
    seen = it->second;
    return it->second;
  }
  if (p.count >= kMaxChunks * kChunkSize) throw std::length_error("too many texts");
  const std::size_t chunk = p.count >> kChunkBits;
  std::string* texts = p.chunks[chunk].load(std::memory_order_relaxed);
  if (!texts) {
    texts = new std::string[kChunkSize];
    p.chunks[chunk].store(texts, std::memory_order_relaxed);
  }
  std::string& slot = texts[p.count & (kChunkSize - 1)];
  slot.assign(text);
  auto id = static_cast<TextId>(p.count++);
  p.ids.emplace(slot, id);
  p.published.store(p.count, std::memory_order_release);
  seen = id;
  return id;
}

const std::string& text_of(TextId id) {
  Pool& p = pool();
  if (id >= p.published.load(std::memory_order_acquire)) throw std::out_of_range("text id");
  return p.chunks[id >> kChunkBits].load(std::memory_order_relaxed)[id & (kChunkSize - 1)];
}

}  // namespace engine
