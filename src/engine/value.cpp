#include "engine/value.hpp"

#include <array>

namespace engine {

namespace {
constexpr std::array<std::string_view, 7> kErrorTexts = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                         "#NAME?", "#NUM!",   "#N/A"};
}

std::string_view error_text(ErrorCode code) {
  return kErrorTexts[static_cast<int>(code)];
}

std::optional<ErrorCode> parse_error_text(std::string_view text) {
  for (std::size_t i = 0; i < kErrorTexts.size(); ++i) {
    if (text.size() == kErrorTexts[i].size()) {
      bool same = true;
      for (std::size_t k = 0; k < text.size() && same; ++k) {
        char a = text[k];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        same = a == kErrorTexts[i][k];
      }
      if (same) return static_cast<ErrorCode>(i);
    }
  }
  return std::nullopt;
}

}  // namespace engine
