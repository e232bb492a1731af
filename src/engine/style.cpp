#include "engine/style.hpp"

#include <deque>
#include <functional>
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

struct Pool {
  std::deque<Style> styles;  // deque: references stay valid as the pool grows
  std::unordered_map<Style, StyleId, StyleHash> ids;
  Pool() {
    styles.emplace_back();
    ids.emplace(styles.front(), 0);
  }
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

StyleId intern_style(const Style& style) {
  Pool& p = pool();
  auto it = p.ids.find(style);
  if (it != p.ids.end()) return it->second;
  auto id = static_cast<StyleId>(p.styles.size());
  p.styles.push_back(style);
  p.ids.emplace(style, id);
  return id;
}

const Style& style_of(StyleId id) {
  Pool& p = pool();
  return id < p.styles.size() ? p.styles[id] : p.styles.front();
}

std::size_t style_count() {
  return pool().styles.size();
}

}  // namespace engine
