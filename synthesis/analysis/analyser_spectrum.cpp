/*
 * Builds cosine-sum windows and takes amplitude spectra through them. A windowed call multiplies
 * the record by a cached window, passes the product to the Spectrum member and rescales the
 * result; a call without a window goes straight through and leaves the cache untouched.
 */
#include "analyser_spectrum.h"

#include <cmath>

#include "constants.h"

namespace vibsim {

std::vector<double> spectrum_window(SpectrumWindow window, std::size_t n) {
    static constexpr double kHann[] = {0.5, 0.5};
    static constexpr double kFlatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947,
                                          0.006947368};
    std::vector<double> w(n, 1.0);
    if (window == SpectrumWindow::None || n == 0) return w;
    const double* a = window == SpectrumWindow::Hann ? kHann : kFlatTop;
    const std::size_t terms = window == SpectrumWindow::Hann ? 2 : 5;
    for (std::size_t k = 0; k < n; ++k) {
        // w = a0 - a1 cos(x) + a2 cos(2x) - ..., x = 2 pi k / n.
        const double x = 2 * kPi * static_cast<double>(k) / static_cast<double>(n);
        double v = 0, sign = 1;
        for (std::size_t j = 0; j < terms; ++j, sign = -sign)
            v += sign * a[j] * std::cos(static_cast<double>(j) * x);
        w[k] = v;
    }
    return w;
}

void AnalyserSpectrum::compute(const double* y, std::size_t n, int fs, SpectrumWindow window,
                               std::vector<double>& f, std::vector<double>& mag) {
    if (window == SpectrumWindow::None) {
        spectrum_.compute(y, n, fs, f, mag);
        return;
    }
    // window_ starts as None, which has already returned above, so the first windowed call always
    // builds the window.
    if (window != window_ || w_.size() != n) {
        w_ = spectrum_window(window, n);
        double sum = 0;
        for (double v : w_) sum += v;
        // Hann with n = 4 gives 0, 0.5, 1, 0.5: mean 0.5, so the final division doubles each bin.
        // The n > 0 test avoids 0/0.
        gain_ = n > 0 ? sum / static_cast<double>(n) : 1.0;
        window_ = window;
    }
    frame_.resize(n);
    for (std::size_t k = 0; k < n; ++k) frame_[k] = y[k] * w_[k];
    spectrum_.compute(frame_.data(), n, fs, f, mag);
    for (double& m : mag) m /= gain_;
}

}  // namespace vibsim
