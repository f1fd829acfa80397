#pragma once
#include <cmath>

namespace vibsim {

// An amplitude in decibels, 20 log10(a); zero (and anything below the floor) at floor_db, so
// that a logarithmic axis never meets -inf. Non-decreasing in a: the largest and smallest of
// a set of amplitudes stay the largest and smallest in decibels.
constexpr double kDecibelFloor = -160.0;
inline double decibels(double amplitude, double floor_db = kDecibelFloor) {
    return amplitude > std::pow(10.0, floor_db / 20.0) ? 20.0 * std::log10(amplitude) : floor_db;
}

}  // namespace vibsim
