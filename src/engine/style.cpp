#include "engine/style.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace engine {

namespace {

template <class T>
void mix(std::size_t& h, const T& v) {
  h ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void mix_color(std::size_t& h, const Color& c) {
  mix(h, c.automatic);
  mix(h, c.rgb);
}

void mix_border(std::size_t& h, const Border& b) {
  mix(h, static_cast<int>(b.line));
  mix(h, static_cast<int>(b.weight));
  mix_color(h, b.color);
}

struct StyleHash {
  std::size_t operator()(const Style& s) const {
    std::size_t h = 0;
    const Font& f = s.font;
    mix(h, f.name);
    mix(h, f.size);
    mix(h, (f.bold << 0) | (f.italic << 1) | (f.strikethrough << 2) | (f.superscript << 3) |
               (f.subscript << 4) | (f.outline << 5) | (f.shadow << 6));
    mix(h, static_cast<int>(f.underline));
    mix_color(h, f.color);
    const Alignment& a = s.alignment;
    mix(h, static_cast<int>(a.horizontal) | (static_cast<int>(a.vertical) << 4) | (a.wrap << 8) |
               (a.shrink << 9) | (static_cast<int>(a.reading_order) << 10));
    mix(h, a.indent);
    mix(h, a.rotation);
    for (const Border* b : {&s.borders.left, &s.borders.right, &s.borders.top, &s.borders.bottom,
                            &s.borders.diagonal_down, &s.borders.diagonal_up}) {
      mix_border(h, *b);
    }
    mix(h, s.fill.solid);
    mix_color(h, s.fill.color);
    mix(h, s.number_format);
    mix(h, s.locked);
    mix(h, s.hidden);
    return h;
  }
};

// Styles live in fixed chunks that never move, so style_of reads without a lock while
// another thread interns (report files are prepared on the save queue's threads while
// the command goes on): an id is only handed out once its style is in place.
constexpr unsigned kChunkBits = 10;
constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
constexpr std::size_t kMaxChunks = std::size_t{1} << 14;  // 16 million styles

struct Pool {
  std::mutex mutex;  // guards interning: `ids`, `count` and new chunks
  std::unordered_map<Style, StyleId, StyleHash> ids;
  std::size_t count = 0;
  std::atomic<std::size_t> published{0};  // styles style_of may read
  std::unique_ptr<std::atomic<Style*>[]> chunks =
      std::make_unique<std::atomic<Style*>[]>(kMaxChunks);
  Pool() { add(Style{}); }
  ~Pool() {
    for (std::size_t i = 0; i < kMaxChunks; ++i) delete[] chunks[i].load();
  }
  StyleId add(const Style& style) {  // under `mutex`, or before any other thread sees the pool
    if (count >= kMaxChunks * kChunkSize) throw std::length_error("too many styles");
    const std::size_t chunk = count >> kChunkBits;
    Style* styles = chunks[chunk].load(std::memory_order_relaxed);
    if (!styles) {
      styles = new Style[kChunkSize];
      chunks[chunk].store(styles, std::memory_order_relaxed);
    }
    Style& slot = styles[count & (kChunkSize - 1)];
    slot = style;
    auto id = static_cast<StyleId>(count++);
    ids.emplace(slot, id);
    published.store(count, std::memory_order_release);
    return id;
  }
  const Style& at(std::size_t id) const {
    return chunks[id >> kChunkBits].load(std::memory_order_relaxed)[id & (kChunkSize - 1)];
  }
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

StyleId intern_style(const Style& style) {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  auto it = p.ids.find(style);
  if (it != p.ids.end()) return it->second;
  return p.add(style);
}

const Style& style_of(StyleId id) {
  Pool& p = pool();
  return id < p.published.load(std::memory_order_acquire) ? p.at(id) : p.at(0);
}

std::size_t style_count() {
  return pool().published.load(std::memory_order_acquire);
}

}  // namespace engine
