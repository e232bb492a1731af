#pragma once
// Process-wide interned texts: a text cell stores a 32-bit id, not a string. Safe to
// use from several threads at once (files are read on several).

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using TextId = std::uint32_t;
TextId intern_text(std::string_view text);
const std::string& text_of(TextId id);

}  // namespace engine
