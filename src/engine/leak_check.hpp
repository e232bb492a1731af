#pragma once
// Whether this build runs under a leak checker: then memory a process could leave to the
// operating system at its end is freed all the same, so that a real leak stands out.

namespace engine {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFreesAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
inline constexpr bool kFreesAtExit = true;
#else
inline constexpr bool kFreesAtExit = false;
#endif
#else
inline constexpr bool kFreesAtExit = false;
#endif

}  // namespace engine
