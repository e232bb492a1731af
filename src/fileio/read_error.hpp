#pragma once
// Problems met while reading a package. Readers throw FormatError with a short
// reason; the top-level reader wraps it into the engine::Error users see.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/formula/shapes.hpp"

namespace fileio {

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A sound file holding more than a read may take into memory.
struct BeyondLimitsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& reason) {
  throw FormatError(reason);
}

// Caps on what a package may inflate to, checked while inflating.
struct ReadLimits {
  std::uint64_t max_part_bytes = std::uint64_t{256} << 20;
  std::uint64_t max_total_bytes = std::uint64_t{1} << 30;
  engine::formula::ShapeLimits formulas;  // checked while the sheets are read
  // Not a cap: how many worksheets are parsed at once, and how many pieces a cut part
  // is parsed in (0: one per core, at most 8 worksheets and 16 pieces).
  unsigned threads = 0;
  // Not a cap either: sheet parts from this size on are cut into pieces of about half
  // of it, parsed on several threads.
  std::uint64_t cut_part_bytes = std::uint64_t{1} << 20;
};

}  // namespace fileio
