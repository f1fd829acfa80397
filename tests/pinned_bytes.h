#pragma once
// The bytes a set was pinned with. A build by the C library's elementary functions (Linux's)
// writes the first; a build by the correctly rounded ones (VIBSIM_PORTABLE_MATH, every Windows
// build) writes the second where the two differ, which is where glibc rounds a sine, a cosine
// or an exponential one unit away from the nearest double (a few results in a thousand).
#include <cstdint>

constexpr std::uint64_t pinned(std::uint64_t c_library, std::uint64_t portable = 0) {
#if VIBSIM_PORTABLE_MATH
    return portable ? portable : c_library;
#else
    (void)portable;
    return c_library;
#endif
}
