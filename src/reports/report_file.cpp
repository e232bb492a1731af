#include "reports/report_file.hpp"

namespace reports {

std::string file_name_piece(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool refused =
        c < 0x20 || c == 0x7f || std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos;
    out.push_back(refused ? '_' : ch);
  }
  for (std::size_t i = 0; i < out.size() && (out[i] == ' ' || out[i] == '.'); ++i) out[i] = '_';
  for (std::size_t i = out.size(); i > 0 && (out[i - 1] == ' ' || out[i - 1] == '.'); --i)
    out[i - 1] = '_';
  return out;
}

}  // namespace reports
