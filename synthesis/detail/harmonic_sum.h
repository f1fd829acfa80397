#pragma once
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "record_view.h"

namespace vibsim {

// One sine of a harmonic sum: amp x sin(2 pi freq t), phase 0 at t = 0, plus quad x
// cos(2 pi freq t) (a line shifted in phase). A negative frequency gives the inverted sine, a
// zero frequency adds nothing.
struct Tone {
    double freq;
    double amp;
    double quad = 0;
};

// The recurrence is re-anchored every kHarmonicBlock samples of the record; a part of a
// record summed on its own starts at a multiple of it, so that it gets the same bits as the
// same samples of the whole record.
constexpr std::size_t kHarmonicBlock = 1024;

// out[i] += sum_j amp_j x sin(2 pi freq_j x (first + i) x step) for the i of out: out holds
// the samples first, first + 1, ... of a record; first is a multiple of kHarmonicBlock.
//
// A sine over a uniform grid obeys x[i + L] = 2 cos(L w) x[i] - x[i - L], so each tone costs
// one multiply and one subtract per sample instead of a call of std::sin. L independent
// lanes keep the recurrence vectorisable, and every block of samples re-anchors it from
// std::sin and std::cos so that rounding errors cannot grow along a long record.
void add_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones, std::size_t count,
                      std::size_t first = 0);

// The same written over out, as if onto zeros (out's values are not read).
void write_harmonic_sum(double* out, std::size_t n, double step, const Tone* tones,
                        std::size_t count, std::size_t first = 0);

inline void add_harmonic_sum(RecordView out, double step, std::initializer_list<Tone> tones) {
    add_harmonic_sum(out.data(), out.size(), step, tones.begin(), tones.size(), out.first());
}

inline void add_harmonic_sum(RecordView out, double step, const std::vector<Tone>& tones) {
    add_harmonic_sum(out.data(), out.size(), step, tones.data(), tones.size(), out.first());
}

// One compiled copy of the kernel behind add_harmonic_sum (write: write_harmonic_sum).
using HarmonicKernel = void (*)(double* out, std::size_t n, double step, const Tone* tones,
                                std::size_t count, std::size_t first, bool write);
// Every copy this processor can run, the portable one first; all give the same bits.
std::vector<HarmonicKernel> harmonic_kernels();

// Lines on a changing speed: y[i] += sum of Im(z_l) for i < len, each line's phasor stepped
// after every sample by z *= w, w *= c and (cubic) c *= e. `state` holds the eight arrays
// zr, zi, wr, wi, cr, ci, er, ei of m lines each (m a multiple of 8; a line of z = 0 adds
// nothing), stepped in place. The widest copy this processor runs; every copy the same bits.
void step_lines_over_angle(double* y, std::size_t len, std::size_t m, double* state, bool cubic);
using AngleKernel = void (*)(double* y, std::size_t len, std::size_t m, double* state, bool cubic);
std::vector<AngleKernel> angle_kernels();
// A fresh record of n samples holding the harmonic sum.
std::vector<double> harmonic_sum(std::size_t n, double step, std::initializer_list<Tone> tones);
std::vector<double> harmonic_sum(std::size_t n, double step, const std::vector<Tone>& tones);

}  // namespace vibsim
