#pragma once
#include <cstddef>
#include <vector>

#include "record_view.h"

namespace vibsim {

// Pieces of the impact models: a short sampled impulse response (the pulse) placed at every
// impulse of a comb with a period of P whole samples.

// Length of the bearing impact pulse, ceil((0.005 - dt) / dt) with dt = 1/fs: about 5 ms of
// samples less one (256 at 51.2 kHz, where the quotient lies just above 255). 0 when fs is
// too low for one sample.
std::size_t bearing_pulse_length(int fs);
// pulse[k] = sin(2 pi f_ring k dt) exp(-2000 k dt): a 3 kHz ring decaying at 2000 1/s.
std::vector<double> bearing_pulse(int fs, double f_ring);

// Length of the gear impact pulse, ceil((0.0003 - dt) / dt).
std::size_t gear_pulse_length(int fs);
// pulse[k] = sin(2 pi f_ring k dt), undamped.
std::vector<double> gear_pulse(int fs, double f_ring);

// round(x) with ties to even, as a sample count. A non-finite or negative x gives no count
// (returns false); a count beyond `limit` is reported as `limit`.
bool round_samples(double x, std::size_t limit, std::size_t& count);

// Comb period in samples for a defect frequency f: round(fs / f), half to even. A period
// below one sample (f above 2 fs) is taken as one sample, the densest comb a grid can hold,
// which continues the rounding of fs / f in [0.5, 1.5) to 1. Returns 0 when f is not a
// positive finite frequency: such a defect never strikes.
std::size_t comb_period(int fs, double f, std::size_t n);

// out[i] += gain x (comb * pulse)[i + (K - 1) / 2] for i in [0, n): the same-length part of
// the full linear convolution of the comb (impulses at s0, s0 + P, ... below n) with the
// pulse of length K. Each pulse starts (K - 1) / 2 samples before its impulse; what falls
// outside the record is lost. Works for any K, also K > n. P = 0 places no impulse.
void add_impact_train(double* out, std::size_t n, std::size_t s0, std::size_t period,
                      const std::vector<double>& pulse, double gain);
// The same train over a part of a record of n samples: out holds its samples out.first() ..
// and receives what the whole record would receive there, impulse after impulse.
void add_impact_train(RecordView out, std::size_t n, std::size_t s0, std::size_t period,
                      const std::vector<double>& pulse, double gain);

}  // namespace vibsim
