#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace vibsim {

// Averaging of amplitude spectra over the records of a running measurement, as an analyser
// averages: on power (the amplitudes squared, then the root of the average), so that noise
// reads its RMS level and a steady line its amplitude.
//   Linear: the mean of the last n spectra (fewer until n have come);
//   Exponential: each new spectrum weighted 1/k for the k-th since the reset, 1/n from the
//     n-th on (the first n a linear mean, then a forgetting one of time constant n records);
//   PeakHold: each bin's largest amplitude since the reset.
// A spectrum of another length (the record's settings changed) starts the average anew.
class SpectrumAverage {
  public:
    enum class Mode { Linear, Exponential, PeakHold };
    SpectrumAverage(Mode mode, std::size_t n) : mode_(mode), n_(n < 1 ? 1 : n) {}
    // Adds a spectrum; the average so far, valid until the next call.
    const std::vector<double>& add(const std::vector<double>& mag);
    void reset();
    const std::vector<double>& current() const { return out_; }  // the average so far
    std::size_t count() const { return count_; }                 // spectra since the reset
    Mode mode() const { return mode_; }
    std::size_t length() const { return n_; }

  private:
    Mode mode_;
    std::size_t n_;
    std::size_t count_ = 0;
    std::deque<std::vector<double>> last_;  // Linear: the last n powers
    std::vector<double> sum_;               // Linear: their sum; Exponential: the mean power
    std::vector<double> out_;
};

}  // namespace vibsim
