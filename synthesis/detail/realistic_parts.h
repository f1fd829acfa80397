#pragma once
// The realistic machine's pieces that its cycle keeps in the workspace from one record to the
// next, so that a cycle in the steady state allocates nothing.
#include <complex>
#include <cstddef>
#include <vector>

#include "harmonic_sum.h"
#include "spectrum.h"

namespace vibsim {

// A line whose phase is `ratio` x the shaft angle (a harmonic of a defect, a sideband, the
// mesh), of amplitude amp.
struct RealisticLine {
    double ratio;
    double amp;
};

// A mode's acceleration in answer to one force pulse: in closed form while the pulse lasts,
// then the free ring Im(z), z = `after` e^(lambda u) at the time u since the pulse began,
// multiplied by `turn` each step; it is followed until its envelope has decayed below 1e-5 of
// its start (-100 dB).
struct ModeStep {
    std::complex<double> lambda;  // -sigma + i w_d
    double wd, gain;
    std::complex<double> after, turn;
    std::size_t length;
};

namespace detail {

// What a workspace keeps for the realistic machine from record to record: an impact train's
// times, the background, the lines and their phasors, the modes' recurrences, and the record's
// own spectrum for its overall velocity (when the caller takes none). Made with the first
// realistic record.
struct RealisticScratch {
    explicit RealisticScratch(bool threaded) : spectrum(threaded) {}
    std::vector<double> impact_times, noise, background, phasors;
    std::vector<Tone> tones;
    std::vector<RealisticLine> lines, shape;
    std::vector<ModeStep> modes;
    Spectrum spectrum;
    std::vector<double> spectrum_f, spectrum_mag;
};

}  // namespace detail
}  // namespace vibsim
