#pragma once
#include <cstddef>
#include <vector>

#include "spectrum.h"

namespace vibsim {

// Computed order tracking (Fyfe and Munck, MSSP 11, 1997): a record taken at equal steps of
// time is read again at equal steps of the shaft's angle, so that a line tied to the shaft's
// speed stays one line through a run-up. The angle comes from the tacho (one pulse a turn, its
// times in s): the time at each angle by a cubic Hermite curve through the pulses (its slopes
// from the neighbouring pulses, exact for a constant speed and a ramp), the record's value at
// that time by a four-point cubic (Lagrange) between its samples. Only the whole turns between
// the first and the last pulse are read.

// The record read at `per_turn` samples a turn of the shaft, over the turns between the first
// and the last tacho pulse, each of them scaled by `ratio` (the turns of another shaft of the
// train: pinion / gear for the gear's turns, 1 for the input shaft's). Empty when fewer than
// two pulses fall in the record.
std::vector<double> angle_resample(const double* y, std::size_t n, int fs,
                                   const std::vector<double>& tacho, std::size_t per_turn,
                                   double ratio = 1.0);
// The same into out, which keeps its memory from record to record.
void angle_resample(const double* y, std::size_t n, int fs, const std::vector<double>& tacho,
                    std::size_t per_turn, double ratio, std::vector<double>& out);

// The spectrum against orders of the shaft: the angle-read record's amplitude spectrum, bin k at
// order k / turns. The turns are the largest count up to the record's whole turns whose prime
// factors are at most 7 (389 turns are read as 384), so that the transform runs at full speed.
// One thread per object; the plans are kept while the length stays.
class OrderSpectrum {
  public:
    // orders[k], mag[k] for k = 0 .. half the samples; per_turn at least twice the highest
    // order of interest.
    void compute(const double* y, std::size_t n, int fs, const std::vector<double>& tacho,
                 std::size_t per_turn, std::vector<double>& orders, std::vector<double>& mag);

  private:
    Spectrum spectrum_{false};
    std::vector<double> angle_;
};

// The time-synchronous average over the whole turns of a shaft of the train (turns = input
// shaft's turns x ratio; ratio = pinion / gear for the output gear): the angle-read record cut
// into turns of per_turn samples and averaged. What is locked to that shaft stays; what is not
// falls by about the square root of the number of turns. `turns` is set to that number.
std::vector<double> synchronous_average(const double* y, std::size_t n, int fs,
                                        const std::vector<double>& tacho, double ratio,
                                        std::size_t per_turn, std::size_t* turns = nullptr);

// The tacho of a shaft at a constant speed f0 over t_max seconds (the ideal machine's, which
// has no tacho of its own): a pulse at each whole turn, the first at 1 / f0.
std::vector<double> constant_speed_tacho(double f0, double t_max);

}  // namespace vibsim
