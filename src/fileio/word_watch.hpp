#pragma once
// Looks for a few words in bytes that come in pieces (a part as it inflates).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

// Whether bytes fed in pieces hold any of a few words, also across the pieces' seams.
// The words must outlive it.
class WordWatch {
 public:
  explicit WordWatch(std::initializer_list<std::string_view> words) : words_(words) {
    for (std::string_view w : words_) keep_ = std::max(keep_, w.size() - 1);
  }
  void feed(std::string_view bytes) {
    if (found_) return;
    seam_.append(bytes.substr(0, keep_));
    found_ = holds(seam_) || holds(bytes);
    if (bytes.size() >= keep_)
      seam_.assign(bytes.substr(bytes.size() - keep_));
    else if (seam_.size() > keep_)
      seam_.erase(0, seam_.size() - keep_);
  }
  bool found() const { return found_; }

 private:
  // The C library's search skips ahead by pairs of bytes; a search by the first letter
  // stops at every "c" of a sheet's cells.
  bool holds(std::string_view bytes) const {
    for (std::string_view w : words_)
      if (memmem(bytes.data(), bytes.size(), w.data(), w.size())) return true;
    return false;
  }
  std::vector<std::string_view> words_;
  std::size_t keep_ = 0;
  std::string seam_;  // the last keep_ bytes fed
  bool found_ = false;
};

}  // namespace fileio
