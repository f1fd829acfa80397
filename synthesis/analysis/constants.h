#pragma once
// The numbers every model shares, defined once.

namespace vibsim {

inline constexpr double kPi = 3.14159265358979323846264338327950;
inline constexpr double kTwoPi = 2.0 * kPi;  // exact: a doubling changes only the exponent

}  // namespace vibsim
