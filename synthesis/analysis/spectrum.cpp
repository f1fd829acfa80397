#include "spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <thread>

#include "wide_clones.h"

namespace vibsim {

Spectrum::~Spectrum() { release(); }

std::mutex& fftw_planner_mutex() {
    static std::mutex m;
    return m;
}

void Spectrum::release() {
    if (plan_) {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        fftw_destroy_plan(static_cast<fftw_plan>(plan_));
    }
    fftw_free(in_);
    fftw_free(out_);
    plan_ = nullptr;
    in_ = nullptr;
    out_ = nullptr;
    n_ = 0;
}

namespace {

// FFTW's threads for long records only: at a million samples two take a transform from about
// 5.6 to 3.6 ms on a two-core machine, below some 200 000 samples they make it slower.
constexpr std::size_t kThreadedFrom = 200000;

// mag[k] = |z_k| x scale for the bins z_k as (re, im) pairs.
VIBSIM_WIDE_CLONES void magnitudes(const double* z, std::size_t bins, double scale, double* mag) {
    for (std::size_t k = 0; k < bins; ++k)
        mag[k] = std::sqrt(z[2 * k] * z[2 * k] + z[2 * k + 1] * z[2 * k + 1]) * scale;
}

}  // namespace

void plan_threads_for(std::size_t n) {
#ifdef VIBSIM_FFTW_THREADS
    static const bool ready = fftw_init_threads() != 0;
    static const int cores =
        static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    if (ready) fftw_plan_with_nthreads(n >= kThreadedFrom ? cores : 1);
#else
    (void)n;
#endif
}

void Spectrum::plan_for(std::size_t n) {
    if (n == n_ && plan_) return;
    release();
    in_ = fftw_alloc_real(n);
    auto* out = fftw_alloc_complex(n / 2 + 1);
    out_ = out;
    if (!in_ || !out) {
        release();
        throw std::bad_alloc();
    }
    // FFTW_ESTIMATE: planning with measurements takes seconds at a million samples and the
    // transform runs once per record.
    std::lock_guard<std::mutex> lock(fftw_planner_mutex());
    plan_threads_for(may_thread_ ? n : 0);
    plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), in_, out, FFTW_ESTIMATE);
    n_ = n;
}

const double* Spectrum::transform(const double* y, std::size_t n) {
    if (n == 0) return nullptr;
    plan_for(n);
    std::copy(y, y + n, in_);
    fftw_execute(static_cast<fftw_plan>(plan_));
    return reinterpret_cast<const double*>(out_);
}

void Spectrum::compute(const double* y, std::size_t n, int fs, std::vector<double>& f,
                       std::vector<double>& mag) {
    if (n == 0) {
        f.clear();
        mag.clear();
        return;
    }
    const double* out = transform(y, n);  // (re, im) pairs
    const std::size_t bins = n / 2 + 1;
    const double scale = 2.0 / static_cast<double>(n);
    const double df = static_cast<double>(fs) / static_cast<double>(n);
    // Resized, not cleared: vectors kept from the last record are overwritten in place.
    f.resize(bins);
    mag.resize(bins);
    // The bin numbers as 32-bit integers where they fit, whose conversion to double is a
    // vector instruction (the same values).
    if (bins <= static_cast<std::size_t>(INT32_MAX))
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(bins); ++k)
            f[static_cast<std::size_t>(k)] = static_cast<double>(k) * df;
    else
        for (std::size_t k = 0; k < bins; ++k) f[k] = static_cast<double>(k) * df;
    magnitudes(out, bins, scale, mag.data());
}

}  // namespace vibsim
