/*
 * Turns a real record into its one-sided amplitude spectrum with FFTW. The plan and its two
 * buffers belong together: they are kept while the record length stays the same and replaced
 * together when it changes.
 */
#include "spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vibsim {

Spectrum::~Spectrum() { release(); }

void Spectrum::release() {
    if (plan_) fftw_destroy_plan(static_cast<fftw_plan>(plan_));
    fftw_free(in_);
    fftw_free(out_);
    plan_ = nullptr;
    in_ = nullptr;
    out_ = nullptr;
    n_ = 0;
}

void Spectrum::plan_for(std::size_t n) {
    if (n == n_ && plan_) return;
    // Resets n_ to 0 too, so a failed allocation leaves an empty object.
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
    plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), in_, out, FFTW_ESTIMATE);
    n_ = n;
}

// The result points into out_, as interleaved real and imaginary parts; the next call overwrites
// it, or frees it if the length differs.
const double* Spectrum::transform(const std::vector<double>& y) {
    if (y.empty()) return nullptr;
    plan_for(y.size());
    std::copy(y.begin(), y.end(), in_);
    fftw_execute(static_cast<fftw_plan>(plan_));
    return reinterpret_cast<const double*>(out_);
}

void Spectrum::compute(const std::vector<double>& y, int fs, std::vector<double>& f,
                       std::vector<double>& mag) {
    const std::size_t n = y.size();
    f.clear();
    mag.clear();
    if (n == 0) return;
    const auto* out = reinterpret_cast<const fftw_complex*>(transform(y));
    const std::size_t bins = n / 2 + 1;
    // A sine of amplitude A centred on an inner bin gives |out| = A * n / 2, so it reads A.
    const double scale = 2.0 / static_cast<double>(n);
    const double df = static_cast<double>(fs) / static_cast<double>(n);
    f.resize(bins);
    mag.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        f[k] = static_cast<double>(k) * df;
        mag[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * scale;
    }
}

}  // namespace vibsim
