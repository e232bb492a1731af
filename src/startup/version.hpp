#pragma once
// The library's version, as the about box shows it.

namespace startup {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;

}  // namespace startup
