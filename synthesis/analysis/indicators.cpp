#include "indicators.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "constants.h"

namespace vibsim {

Zone severity_zone(double v, MachineClass c) {
    const ZoneBounds& b = zone_bounds(c);
    if (v >= b.cd) return Zone::D;
    if (v >= b.bc) return Zone::C;
    if (v >= b.ab) return Zone::B;
    return Zone::A;
}

char zone_letter(Zone z) { return static_cast<char>('A' + static_cast<int>(z)); }

Indicators indicators(const double* y, std::size_t n) {
    Indicators r;
    if (n == 0) return r;
    // One pass: the extremes and the raw power sums, from which the central moments follow
    // (about the mean, which a vibration record has close to zero, so nothing cancels).
    double lo = y[0], hi = y[0], s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = y[i], x2 = x * x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        s1 += x;
        s2 += x2;
        s3 += x2 * x;
        s4 += x2 * x2;
    }
    const double count = static_cast<double>(n);
    const double mean = s1 / count, e2 = s2 / count, e3 = s3 / count, e4 = s4 / count;
    const double m2 = e2 - mean * mean;
    const double m4 = e4 - 4 * mean * e3 + 6 * mean * mean * e2 - 3 * mean * mean * mean * mean;
    r.rms = std::sqrt(e2);
    r.peak = std::max(std::fabs(lo), std::fabs(hi));
    r.peak_peak = hi - lo;
    r.crest = r.rms > 0 ? r.peak / r.rms : 0.0;
    // A constant record (or one whose spread is lost in its mean) has no kurtosis.
    r.kurtosis = m2 > 1e-12 * e2 && m2 > 0 ? m4 / (m2 * m2) : 0.0;
    return r;
}

void spectrum_as(Quantity q, Convention c, double f_lo, const double* f, const double* mag,
                 std::size_t n, double* out) {
    const double by = c == Convention::Rms        ? 1.0 / std::sqrt(2.0)
                      : c == Convention::PeakPeak ? 2.0
                                                  : 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double w = kTwoPi * f[k];
        double a = mag[k] * by;
        switch (q) {
            case Quantity::Acceleration:
                break;
            case Quantity::AccelerationG:
                a /= kStandardGravity;
                break;
            case Quantity::Velocity:
                a = f[k] >= f_lo && f[k] > 0 ? 1e3 * a / w : 0.0;
                break;
            case Quantity::Displacement:
                a = f[k] >= f_lo && f[k] > 0 ? 1e6 * a / (w * w) : 0.0;
                break;
        }
        out[k] = a;
    }
}

double overall_velocity(const std::vector<double>& f, const std::vector<double>& mag,
                        std::size_t n) {
    // An inner bin's amplitude a stands for a line of mean square a^2 / 2; the last one of an
    // even n for a^2 / 4 (scaled by 2 / n as the others; the 0 Hz bin lies outside the band).
    double sum = 0;
    for (std::size_t k = 0; k < mag.size() && k < f.size(); ++k) {
        if (f[k] < kSeverityBandLo || f[k] > kSeverityBandHi || !(f[k] > 0)) continue;
        const double v = mag[k] / (kTwoPi * f[k]);
        sum += (2 * k == n ? 0.25 : 0.5) * v * v;
    }
    return 1000.0 * std::sqrt(sum);
}

Integrator::~Integrator() { release(); }

void Integrator::release() {
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        if (forward_) fftw_destroy_plan(static_cast<fftw_plan>(forward_));
        if (backward_) fftw_destroy_plan(static_cast<fftw_plan>(backward_));
    }
    fftw_free(real_);
    fftw_free(bins_);
    forward_ = backward_ = nullptr;
    real_ = nullptr;
    bins_ = nullptr;
    n_ = 0;
}

void Integrator::plan_for(std::size_t n) {
    if (n == n_ && forward_) return;
    release();
    real_ = fftw_alloc_real(n);
    auto* bins = fftw_alloc_complex(n / 2 + 1);
    bins_ = bins;
    if (!real_ || !bins) {
        release();
        throw std::bad_alloc();
    }
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        plan_threads_for(may_thread_ ? n : 0);
        const int len = static_cast<int>(n);
        forward_ = fftw_plan_dft_r2c_1d(len, real_, bins, FFTW_ESTIMATE);
        backward_ = fftw_plan_dft_c2r_1d(len, bins, real_, FFTW_ESTIMATE);
    }
    n_ = n;
    // Released outside the planner's lock, which release() takes itself.
    if (!forward_ || !backward_) {
        release();
        throw std::bad_alloc();
    }
}

namespace {

// The bins of a record integrated `times` times: X_k / (i w_k)^times, zero outside [lo, hi].
void integrate_bins(fftw_complex* x, std::size_t n, int fs, int times, double lo, double hi) {
    const double df = static_cast<double>(fs) / static_cast<double>(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double f = static_cast<double>(k) * df;
        if (f < lo || f > hi || f <= 0) {
            x[k][0] = x[k][1] = 0;
            continue;
        }
        const double w = kTwoPi * f;
        for (int t = 0; t < times; ++t) {
            // (a + ib) / (iw) = (b - ia) / w
            const double re = x[k][1] / w, im = -x[k][0] / w;
            x[k][0] = re;
            x[k][1] = im;
        }
    }
}

}  // namespace

void Integrator::integrate(const double* y, std::size_t n, int fs, int times, double f_lo,
                           std::vector<double>& out) {
    out.resize(n);
    if (n == 0) return;
    plan_for(n);
    std::copy(y, y + n, real_);
    fftw_execute(static_cast<fftw_plan>(forward_));
    auto* x = static_cast<fftw_complex*>(bins_);
    integrate_bins(x, n, fs, times, f_lo, static_cast<double>(fs));
    // The Nyquist bin of an even length has no imaginary part to turn into a real one: its
    // integral is a sine sampled at its zeros, so it is dropped.
    if (n % 2 == 0) x[n / 2][0] = x[n / 2][1] = 0;
    fftw_execute(static_cast<fftw_plan>(backward_));
    const double inv_n = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = real_[i] * inv_n;
}

double Integrator::band_rms(const double* y, std::size_t n, int fs, int times, double lo,
                            double hi) {
    if (n == 0) return 0.0;
    plan_for(n);
    std::copy(y, y + n, real_);
    fftw_execute(static_cast<fftw_plan>(forward_));
    auto* x = static_cast<fftw_complex*>(bins_);
    integrate_bins(x, n, fs, times, lo, hi);
    // Parseval for a real record: the mean square is (|X_0|^2 + 2 sum |X_k|^2 [+ |X_n/2|^2])
    // / n^2 over the half spectrum, the bins that stand for one frequency counted once.
    double sum = 0;
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const bool single = k == 0 || 2 * k == n;
        sum += (single ? 1.0 : 2.0) * (x[k][0] * x[k][0] + x[k][1] * x[k][1]);
    }
    return std::sqrt(sum) / static_cast<double>(n);
}

}  // namespace vibsim
