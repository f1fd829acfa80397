#pragma once
#include <cstddef>
#include <vector>

#include "spectrum.h"

namespace vibsim {

// The real cepstrum of a record, c(tau) = IFFT(ln |X(f)|), the view of families of lines: a
// comb of spacing df (a gear's sidebands, a bearing's harmonics) becomes a peak at the
// quefrency 1 / df and its multiples (rahmonics). ln |X| is taken of the amplitude spectrum
// (the program's scaling) with a floor 300 dB below its largest bin, so that a bin of zero
// stays finite. The plans are kept while the length stays. One thread per object.
class Cepstrum {
  public:
    Cepstrum() = default;
    ~Cepstrum();
    Cepstrum(const Cepstrum&) = delete;
    Cepstrum& operator=(const Cepstrum&) = delete;
    // q[k] = k / fs (s) and c[k] for k = 0 .. n/2 (the cepstrum of a real record is even).
    void compute(const double* y, std::size_t n, int fs, std::vector<double>& q,
                 std::vector<double>& c);

  private:
    void plan_for(std::size_t n);
    void release();
    Spectrum spectrum_{false};
    std::vector<double> f_, mag_;  // the record's spectrum, kept from record to record
    std::size_t n_ = 0;
    void* log_ = nullptr;    // fftw_complex[n/2 + 1]
    double* out_ = nullptr;  // n
    void* plan_ = nullptr;   // fftw_plan, complex to real
};

}  // namespace vibsim
