#pragma once
// The elementary functions a record's bytes depend on, called as rmath::sin and so on. A
// build with VIBSIM_PORTABLE_MATH (every Windows build) takes the correctly rounded ones of
// rounded_math.h, whose bits are the same on every platform; a build without takes the C
// library's, with whose bits the pinned records of the Linux builds were made. glibc rounds a
// few sines in a thousand, and fewer exponentials, one unit away from the nearest double, so
// that records of the two builds differ in those samples' last bits; MinGW's x87 sine and
// cosine do so in one in sixty.
#include <cmath>
#include <complex>

#include "rounded_math.h"

namespace vibsim::rmath {

#if VIBSIM_PORTABLE_MATH
using cr::cos;
using cr::exp;
using cr::expm1;
using cr::hypot;
using cr::log;
using cr::pow;
using cr::sin;
using cr::sincos;
#else
using std::cos;
using std::exp;
using std::expm1;
using std::hypot;
using std::log;
using std::pow;
using std::sin;
// glibc's sincos gives the bits of its sin and cos, its cabs those of its hypot; spelled out,
// so that any C library does.
inline void sincos(double x, double& s, double& c) {
    s = std::sin(x);
    c = std::cos(x);
}
#endif

}  // namespace vibsim::rmath
