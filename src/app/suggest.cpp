#include "app/suggest.hpp"

#include <filesystem>

#include <cctype>

#include <algorithm>
#include <cstdint>

namespace app {

namespace {

// Code points of a UTF-8 text, ASCII letters folded to lower case; a stray byte
// stands for itself.
std::u32string code_points(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= s.size()) extra = 0;
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// Edits (insert, delete, replace, swap of neighbours) that turn a into b.
std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  const std::size_t w = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * w);
  for (std::size_t i = 0; i <= a.size(); ++i) d[i * w] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t best = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                                   d[(i - 1) * w + j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        best = std::min(best, d[(i - 2) * w + j - 2] + 1);
      d[i * w + j] = best;
    }
  return d[a.size() * w + b.size()];
}

}  // namespace

std::vector<std::string> closest_names(const std::string& word,
                                       const std::vector<std::string>& candidates,
                                       std::size_t limit) {
  const std::u32string w = code_points(word);
  if (w.empty()) return {};
  struct Near {
    std::size_t score;
    std::size_t order;
    const std::string* name;
  };
  std::vector<Near> near;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::u32string c = code_points(candidates[i]);
    if (c.empty()) continue;
    bool seen = false;
    for (const Near& n : near) seen = seen || *n.name == candidates[i];
    if (seen) continue;
    const bool contains = c.find(w) != std::u32string::npos || w.find(c) != std::u32string::npos;
    const std::size_t d = edit_distance(w, c);
    const std::size_t allowed = std::max<std::size_t>(1, std::max(w.size(), c.size()) / 3);
    if (contains || d <= allowed) near.push_back({contains ? 0 : d, i, &candidates[i]});
  }
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return a.score != b.score ? a.score < b.score : a.order < b.order;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < near.size() && i < limit; ++i) out.push_back(*near[i].name);
  return out;
}

std::string quoted_choices(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? "或" : "、";
    out += "“" + names[i] + "”";
  }
  return out;
}

std::string missing_workbook_text(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(file);
  if (fs::exists(path, ec)) return "";
  std::string text = "文件“" + file + "”不存在。";
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::vector<std::string> books;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".xlsx" && p.filename().string().front() != '.')
      books.push_back(p.filename().string());
  }
  std::sort(books.begin(), books.end());
  if (auto near = closest_names(path.filename().string(), books); !near.empty()) {
    std::vector<std::string> shown;
    for (const std::string& n : near) shown.push_back((folder / n).lexically_normal().string());
    text += "您要的是不是 " + quoted_choices(shown) + "？";
  }
  return text;
}

}  // namespace app
