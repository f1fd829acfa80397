#pragma once
// The realistic machine's pieces that its cycle keeps in the workspace from one record to the
// next, so that a cycle in the steady state allocates nothing.
#include <complex>
#include <cstddef>
#include <vector>

#include "channels.h"
#include "harmonic_sum.h"
#include "spectrum.h"

namespace vibsim {

// A line whose phase is `ratio` x the shaft angle (a harmonic of a defect, a sideband, the
// mesh), of amplitude amp: amp sin(ratio theta), plus quad cos(ratio theta) where a channel
// other than the reference sees it shifted in phase.
struct RealisticLine {
    double ratio;
    double amp;
    double quad = 0;
};

// A mode's acceleration in answer to one force pulse, from two phasors that each step
// multiplies by a constant: E = e^(lambda u) (by `turn`) and, while the pulse lasts,
// P = e^(i q u) (by `spin`), u the time since the pulse began. During the pulse the value is
// gain [(1 - Re P) / 2 + Im(k0 (E - 1) - kp (P - E) - km (conj P - E))], after it the free
// ring Im(after E); it is followed until its envelope has decayed below 1e-5 of its start
// (-100 dB).
struct ModeStep {
    std::complex<double> lambda;  // -sigma + i w_d
    double gain;
    std::complex<double> k0, kp, km, after, turn, spin;
    std::size_t length;
};

namespace detail {

// What a workspace keeps for the realistic machine from record to record: an impact train's
// times, the background, the lines and their phasors, the modes' recurrences, and the record's
// own spectrum for its overall velocity (when the caller takes none). Made with the first
// realistic record.
struct RealisticScratch {
    explicit RealisticScratch(bool threaded) : spectrum(threaded) {}
    std::vector<double> impact_times, noise, background, floor;
    std::vector<std::vector<double>> phasors;  // the lines' phasors over the angle, a thread each
    std::vector<Tone> tones;
    std::vector<RealisticLine> lines, shape;
    std::vector<ModeStep> modes;
    // With channels beyond the reference: where each source's lines begin in `lines`; what
    // reaches each housing through the structure, as its vertical channel hears it (the far
    // one's impacts through its own modes, then its bearing's and mesh's lines; at the drive
    // end the reference record before its background); a channel's lines and its background.
    std::vector<std::pair<std::size_t, Source>> sources;
    bool far_end = false;
    std::vector<ModeStep> far_modes;
    std::vector<double> far_housing, near_housing, channel_noise;
    std::vector<RealisticLine> channel_lines;
    Spectrum spectrum;
    std::vector<double> spectrum_f, spectrum_mag;
};

}  // namespace detail
}  // namespace vibsim
