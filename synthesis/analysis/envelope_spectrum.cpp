/*
 * Demodulates one band of a record: the band's bins are copied into an otherwise zero array,
 * transformed back to a complex signal, and its magnitude, less the mean, goes through a second
 * spectrum. The bin array stays zero outside the last band between calls, so compute clears just
 * that range before writing the next. A change of length rebuilds both arrays and the plan, and
 * resets the range.
 */
#include "envelope_spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace vibsim {

EnvelopeSpectrum::~EnvelopeSpectrum() { release(); }

void EnvelopeSpectrum::release() {
    if (backward_) {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        fftw_destroy_plan(static_cast<fftw_plan>(backward_));
    }
    fftw_free(analytic_);
    fftw_free(signal_);
    backward_ = nullptr;
    analytic_ = signal_ = nullptr;
    n_ = band_first_ = band_end_ = 0;
}

void EnvelopeSpectrum::plan_for(std::size_t n) {
    if (n == n_ && backward_) return;
    release();
    auto* analytic = fftw_alloc_complex(n);
    auto* signal = fftw_alloc_complex(n);
    analytic_ = analytic;
    signal_ = signal;
    // n_ is still 0 here, so a later call plans again, and its release() or the destructor frees
    // whichever array was allocated.
    if (!analytic || !signal) throw std::bad_alloc();
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        plan_threads_for(n);
        backward_ =
            fftw_plan_dft_1d(static_cast<int>(n), analytic, signal, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    if (!backward_) throw std::bad_alloc();
    // compute clears no more than the previous band, so a new array has to start as all zeros.
    std::fill(analytic[0], analytic[0] + 2 * n, 0.0);
    n_ = n;
}

void EnvelopeSpectrum::compute(const std::vector<double>& y, int fs, double lo, double hi,
                               std::vector<double>& f, std::vector<double>& mag, bool squared) {
    const std::size_t n = y.size();
    f.clear();
    mag.clear();
    if (n == 0) return;
    plan_for(n);
    const auto* x = reinterpret_cast<const fftw_complex*>(of_record_.transform(y));

    // The analytic signal of the band: its positive-frequency bins doubled (DC and, for even
    // n, the last bin once), everything else zero.
    auto* bins = static_cast<fftw_complex*>(analytic_);
    const double df = static_cast<double>(fs) / static_cast<double>(n);
    std::fill(bins[band_first_], bins[band_first_] + 2 * (band_end_ - band_first_), 0.0);
    // Starts past the last bin so that min() can lower it. With n = 8, fs = 800 and a band of 150
    // to 300 Hz, bins 2 and 3 pass, giving the half-open range 2 to 4.
    band_first_ = n / 2 + 1;
    band_end_ = 0;
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double fk = static_cast<double>(k) * df;
        if (fk < lo || fk > hi) continue;
        const bool single = k == 0 || 2 * k == n;
        const double w = single ? 1.0 : 2.0;
        bins[k][0] = w * x[k][0];
        bins[k][1] = w * x[k][1];
        band_first_ = std::min(band_first_, k);
        band_end_ = k + 1;
    }
    if (band_end_ == 0) band_first_ = 0;  // an empty band: nothing to zero next time
    fftw_execute(static_cast<fftw_plan>(backward_));
    const auto* z = static_cast<const fftw_complex*>(signal_);

    envelope_.resize(n);
    const double inv_n = 1.0 / static_cast<double>(n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r2 = z[i][0] * z[i][0] + z[i][1] * z[i][1];
        // FFTW's backward transform is unscaled: the magnitude needs 1/n once, its square twice.
        envelope_[i] = squared ? r2 * inv_n * inv_n : std::sqrt(r2) * inv_n;
        sum += envelope_[i];
    }
    const double mean = sum * inv_n;
    for (double& e : envelope_) e -= mean;
    of_envelope_.compute(envelope_, fs, f, mag);
}

BandFault band_fault(bool has_lo, double lo, bool has_hi, double hi, int fs) {
    if (!has_lo || !has_hi) return BandFault::Missing;
    // Written as a negation so that a NaN at either end is refused too, as are equal ends.
    if (!(lo < hi) || lo < 0) return BandFault::Reversed;
    // Dividing by 2.0 keeps the half hertz of an odd rate; hi exactly at fs/2 is accepted.
    if (hi > fs / 2.0) return BandFault::AboveNyquist;
    return BandFault::None;
}

}  // namespace vibsim
