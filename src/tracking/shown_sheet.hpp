#pragma once
// The hidden stores (`lastgrade`, `historygrade`) are shown only while a command works
// on them. This guard shows one and makes it very hidden again when the command is
// done with it, also when the command fails half-way.

#include "host/host.hpp"

namespace tracking {

inline constexpr const char* kSnapshotSheet = "lastgrade";
inline constexpr const char* kHistorySheet = "historygrade";

class ShownSheet {
 public:
  explicit ShownSheet(host::Sheet& sheet);
  ~ShownSheet();
  ShownSheet(const ShownSheet&) = delete;
  ShownSheet& operator=(const ShownSheet&) = delete;

  host::Sheet& sheet() { return sheet_; }
  // Very hidden again now (the destructor then has nothing left to do).
  void hide();

 private:
  host::Sheet& sheet_;
  bool shown_ = false;
};

// A store whose used area is too large to read in one piece (a stray value far out
// beyond the records) is refused with a HostError naming the sheet, the far cell and
// how to clear it, before anything is read or written.
void require_readable(host::Sheet& sheet);

// The row of the last cell that holds anything (0 for an empty sheet), read from the
// cells themselves rather than from what the host remembers of earlier contents.
std::int32_t last_content_row(host::Sheet& sheet);

}  // namespace tracking
