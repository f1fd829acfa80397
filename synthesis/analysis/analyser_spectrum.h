#pragma once
#include <cstddef>
#include <vector>

#include "spectrum.h"

namespace vibsim {

// The windows of an analyser's spectrum. None is the program's plain spectrum (a line between
// two bins leaks and reads low); Hann (a0 0.5, a1 0.5) keeps the leakage to a few bins and
// reads a line between bins up to 15 % low; the flat-top (the common five-term form: a0
// 0.21557895, a1 0.41663158, a2 0.277263158, a3 0.083578947, a4 0.006947368) reads any line's
// amplitude within 0.1 %, at the price of a wide line.
enum class SpectrumWindow { None, Hann, FlatTop };

// The window's n samples, periodic (w[k] for k/n of one period, as an analyser cuts frames).
std::vector<double> spectrum_window(SpectrumWindow window, std::size_t n);

// The amplitude spectrum of a record through a window, amplitude-corrected: each bin divided by
// the window's coherent gain (its mean), so that a sine of amplitude A on a bin reads A under
// every window, as the plain spectrum does. The plans and the window are kept while the length
// and the window stay. One thread per object.
class AnalyserSpectrum {
  public:
    explicit AnalyserSpectrum(bool may_thread = true) : spectrum_(may_thread) {}
    // f[k] = k fs / n, mag[k] for k = 0 .. n/2, as Spectrum::compute.
    void compute(const double* y, std::size_t n, int fs, SpectrumWindow window,
                 std::vector<double>& f, std::vector<double>& mag);

  private:
    Spectrum spectrum_;
    SpectrumWindow window_ = SpectrumWindow::None;
    std::vector<double> w_, frame_;
    double gain_ = 1;
};

}  // namespace vibsim
