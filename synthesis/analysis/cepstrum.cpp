/*
 * Turns a record's amplitude spectrum into logarithms with zero phase and transforms them back to
 * real values, keeping the first n/2 + 1. Buffers and plan belong to one length: plan_for reuses
 * them while n repeats and otherwise releases them first. The planner mutex is held for making and
 * destroying plans, not for executing them.
 */
#include "cepstrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace vibsim {

Cepstrum::~Cepstrum() { release(); }

void Cepstrum::release() {
    if (plan_) {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        fftw_destroy_plan(static_cast<fftw_plan>(plan_));
    }
    fftw_free(log_);
    fftw_free(out_);
    plan_ = log_ = nullptr;
    out_ = nullptr;
    n_ = 0;
}

void Cepstrum::plan_for(std::size_t n) {
    if (n == n_ && plan_) return;
    release();
    auto* in = fftw_alloc_complex(n / 2 + 1);
    log_ = in;
    out_ = fftw_alloc_real(n);
    if (!in || !out_) {
        release();
        throw std::bad_alloc();
    }
    {
        std::lock_guard<std::mutex> lock(fftw_planner_mutex());
        plan_ = fftw_plan_dft_c2r_1d(static_cast<int>(n), in, out_, FFTW_ESTIMATE);
    }
    if (!plan_) {
        release();
        throw std::bad_alloc();
    }
    n_ = n;
}

void Cepstrum::compute(const double* y, std::size_t n, int fs, std::vector<double>& q,
                       std::vector<double>& c) {
    q.clear();
    c.clear();
    if (n < 2) return;
    std::vector<double>& mag = mag_;
    spectrum_.compute(y, n, fs, f_, mag);
    plan_for(n);
    const double top = *std::max_element(mag.begin(), mag.end());
    // A record of zeros has no largest bin to scale from; 1e-300 keeps its logarithm finite, about
    // -690.8.
    const double floor = top > 0 ? top * 1e-15 : 1e-300;
    auto* z = static_cast<fftw_complex*>(log_);
    // The complex-to-real transform may overwrite its input, so both parts are written afresh for
    // each record.
    for (std::size_t k = 0; k < mag.size(); ++k) {
        z[k][0] = std::log(std::max(mag[k], floor));
        z[k][1] = 0;
    }
    fftw_execute(static_cast<fftw_plan>(plan_));
    const std::size_t half = n / 2 + 1;
    q.resize(half);
    c.resize(half);
    for (std::size_t k = 0; k < half; ++k) {
        q[k] = static_cast<double>(k) / fs;
        c[k] = out_[k] / static_cast<double>(n);
    }
}

}  // namespace vibsim
