/*
 * Squares each incoming magnitude, folds it into per-bin state and writes the root of the averaged
 * power to out_, except in peak hold, which compares the amplitudes directly. What add() builds on
 * from call to call is count_, last_, sum_ and out_, which reset() empties together.
 */
#include "spectrum_average.h"

#include <algorithm>
#include <cmath>

namespace vibsim {

void SpectrumAverage::reset() {
    count_ = 0;
    last_.clear();
    sum_.clear();
    out_.clear();
}

const std::vector<double>& SpectrumAverage::add(const std::vector<double>& mag) {
    if (count_ > 0 && mag.size() != out_.size()) reset();
    const std::size_t bins = mag.size();
    ++count_;
    if (mode_ == Mode::PeakHold) {
        if (count_ == 1) out_ = mag;
        for (std::size_t k = 0; k < bins; ++k) out_[k] = std::max(out_[k], mag[k]);
        return out_;
    }
    sum_.resize(bins, 0.0);
    out_.resize(bins);
    if (mode_ == Mode::Linear) {
        std::vector<double> power(bins);
        for (std::size_t k = 0; k < bins; ++k) power[k] = mag[k] * mag[k];
        for (std::size_t k = 0; k < bins; ++k) sum_[k] += power[k];
        last_.push_back(std::move(power));
        // The new power joins sum_ before the oldest leaves, so last_ briefly holds n_ + 1
        // spectra.
        if (last_.size() > n_) {
            for (std::size_t k = 0; k < bins; ++k) sum_[k] -= last_.front()[k];
            last_.pop_front();
        }
        const double count = static_cast<double>(last_.size());
        // A sum that lost its last bits to the subtraction stays at zero, not below.
        for (std::size_t k = 0; k < bins; ++k) out_[k] = std::sqrt(std::max(0.0, sum_[k] / count));
        return out_;
    }
    // With n_ at least 2, powers 4 then 16 give 4, then 4 + 12 / 2 = 10.
    const double weight = 1.0 / static_cast<double>(std::min(count_, n_));
    for (std::size_t k = 0; k < bins; ++k) {
        sum_[k] += (mag[k] * mag[k] - sum_[k]) * weight;
        out_[k] = std::sqrt(sum_[k]);
    }
    return out_;
}

}  // namespace vibsim
