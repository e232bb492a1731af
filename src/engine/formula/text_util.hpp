#pragma once
// Text helpers counting Unicode code points (UTF-8), case folding and the
// '*' '?' '~' wildcards of criteria and lookups.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::formula {

std::vector<char32_t> code_points(std::string_view s);
std::string utf8(const std::vector<char32_t>& cps, std::size_t from, std::size_t count);
std::size_t code_point_count(std::string_view s);
std::string fold_case(std::string_view s);
bool has_wildcards(std::string_view pattern);
// Case-insensitive; both sides are raw text.
bool wildcard_match(std::string_view pattern, std::string_view text);
bool equal_ignore_case(std::string_view a, std::string_view b);

}  // namespace engine::formula
