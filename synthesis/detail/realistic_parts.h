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

// A mode's response as the recurrence that advances it by one sample step: the value is
// Im(z), z multiplied by `turn` each step; it is followed until its envelope has decayed
// below 1e-5 of its start (-100 dB).
struct ModeStep {
    double decay, wd, gain;
    std::complex<double> turn;
    std::size_t length;
};

namespace detail {

// What a workspace keeps for the realistic machine from record to record: an impact train's
// times, the noise, the lines and their phasors, the modes' recurrences, the record's own
// spectrum for its overall velocity (when the caller takes none), and the load zone's Fourier
// magnitudes (made again when its extent changes). Made with the first realistic record.
struct RealisticScratch {
    explicit RealisticScratch(bool threaded) : spectrum(threaded) {}
    std::vector<double> impact_times, noise, phasors;
    std::vector<Tone> tones;
    std::vector<RealisticLine> lines, shape;
    std::vector<ModeStep> modes;
    Spectrum spectrum;
    std::vector<double> spectrum_f, spectrum_mag;
    std::vector<double> load_harmonics;
    double load_eps = -1;
};

}  // namespace detail
}  // namespace vibsim
