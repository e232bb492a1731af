#include "engine/formula/cache.hpp"

namespace engine::formula {

EvalCache::EvalCache() : impl(std::make_unique<Impl>()) {}
EvalCache::~EvalCache() = default;

void EvalCache::clear() {
  std::lock_guard lock(impl->mutex);
  impl->entries.clear();
}

}  // namespace engine::formula
