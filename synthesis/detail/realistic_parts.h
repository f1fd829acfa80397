#pragma once
// The realistic machine's pieces that its cycle keeps in the workspace from one record to the
// next, so that a cycle in the steady state allocates nothing.
#include <complex>
#include <cstddef>

namespace vibsim {

// A line whose phase is `ratio` x the shaft angle (a harmonic of a defect, a sideband, the
// mesh), of amplitude amp.
struct RealisticLine {
    double ratio;
    double amp;
};

// A mode's response as the recurrence that advances it by one sample step: the value is
// Im(z), z multiplied by `turn` each step; it is followed until its envelope has decayed
// below 1e-5 of its start (-100 dB).
struct ModeStep {
    double decay, wd, gain;
    std::complex<double> turn;
    std::size_t length;
};

}  // namespace vibsim
