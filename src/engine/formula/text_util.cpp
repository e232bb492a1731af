#include "engine/formula/text_util.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace engine::formula {

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out;
}

std::string utf8(const std::vector<char32_t>& cps, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < cps.size() && i - from < count; ++i) {
    char buf[4];
    std::int32_t len = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buf), len, static_cast<UChar32>(cps[i]));
    out.append(buf, static_cast<std::size_t>(len));
  }
  return out;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (char ch : s) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string fold_case(std::string_view s) {
  bool ascii = true;
  std::string out(s);
  for (char& ch : out) {
    if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  if (ascii) return out;
  auto cps = code_points(s);
  for (auto& c : cps)
    c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  return utf8(cps, 0, cps.size());
}

bool has_wildcards(std::string_view p) {
  return p.find_first_of("*?~") != std::string_view::npos;
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  auto p = code_points(fold_case(pattern));
  auto t = code_points(fold_case(text));
  // Pattern elements: a literal code point or a wildcard.
  struct El {
    char32_t c;
    int kind;  // 0 literal, 1 '?', 2 '*'
  };
  std::vector<El> els;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == U'~' && i + 1 < p.size() &&
        (p[i + 1] == U'*' || p[i + 1] == U'?' || p[i + 1] == U'~')) {
      els.push_back({p[++i], 0});
    } else if (p[i] == U'*') {
      els.push_back({0, 2});
    } else if (p[i] == U'?') {
      els.push_back({0, 1});
    } else {
      els.push_back({p[i], 0});
    }
  }
  // Greedy match with one backtrack point per '*', linear in practice.
  std::size_t pi = 0, ti = 0, star = SIZE_MAX, mark = 0;
  while (ti < t.size()) {
    if (pi < els.size() && (els[pi].kind == 1 || (els[pi].kind == 0 && els[pi].c == t[ti]))) {
      ++pi;
      ++ti;
    } else if (pi < els.size() && els[pi].kind == 2) {
      star = pi++;
      mark = ti;
    } else if (star != SIZE_MAX) {
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < els.size() && els[pi].kind == 2) ++pi;
  return pi == els.size();
}

bool equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    bool same = true;
    for (std::size_t i = 0; i < a.size() && same; ++i) same = a[i] == b[i];
    if (same) return true;
  }
  return fold_case(a) == fold_case(b);
}

}  // namespace engine::formula
