#include "engine/string_pool.hpp"

#include <deque>
#include <unordered_map>

namespace engine {

namespace {
struct Pool {
  std::deque<std::string> texts;  // stable addresses, so the map can key on views
  std::unordered_map<std::string_view, TextId> ids;
};
Pool& pool() {
  static Pool p;
  return p;
}
}  // namespace

TextId intern_text(std::string_view text) {
  Pool& p = pool();
  auto it = p.ids.find(text);
  if (it != p.ids.end()) return it->second;
  auto id = static_cast<TextId>(p.texts.size());
  p.texts.emplace_back(text);
  p.ids.emplace(p.texts.back(), id);
  return id;
}

const std::string& text_of(TextId id) {
  return pool().texts.at(id);
}

}  // namespace engine
