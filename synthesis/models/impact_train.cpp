#include "impact_train.h"

#include <algorithm>
#include <cmath>

#include "constants.h"
#include "record_math.h"
#include "wide_clones.h"

namespace vibsim {
namespace {

// ceil((duration - dt) / dt), evaluated in exactly this form, clamped at zero.
std::size_t pulse_length(int fs, double duration) {
    if (fs <= 0) return 0;
    const double dt = 1.0 / fs;
    const double k = std::ceil((duration - dt) / dt);
    return k > 0 ? static_cast<std::size_t>(k) : 0;
}

// dst[k] += gain x src[k]: one impulse of a train.
VIBSIM_WIDE_CLONES void add_scaled(double* dst, const double* src, std::size_t n, double gain) {
    for (std::size_t k = 0; k < n; ++k) dst[k] += gain * src[k];
}

}  // namespace

std::size_t bearing_pulse_length(int fs) { return pulse_length(fs, 0.005); }

std::vector<double> bearing_pulse(int fs, double f_ring) {
    std::vector<double> pulse(bearing_pulse_length(fs));
    const double dt = 1.0 / fs;
    for (std::size_t k = 0; k < pulse.size(); ++k) {
        const double tau = static_cast<double>(k) * dt;
        pulse[k] = rmath::sin(kTwoPi * f_ring * tau) * rmath::exp(-2000.0 * tau);
    }
    return pulse;
}

std::size_t gear_pulse_length(int fs) { return pulse_length(fs, 0.0003); }

std::vector<double> gear_pulse(int fs, double f_ring) {
    std::vector<double> pulse(gear_pulse_length(fs));
    const double dt = 1.0 / fs;
    for (std::size_t k = 0; k < pulse.size(); ++k)
        pulse[k] = rmath::sin(kTwoPi * f_ring * static_cast<double>(k) * dt);
    return pulse;
}

bool round_samples(double x, std::size_t limit, std::size_t& count) {
    if (!(x >= 0.0)) return false;  // negative or NaN
    // nearbyint rounds half to even in the default rounding mode; +inf saturates below.
    const double r = std::nearbyint(x);
    count = r >= static_cast<double>(limit) ? limit : static_cast<std::size_t>(r);
    return true;
}

std::size_t comb_period(int fs, double f, std::size_t n) {
    if (!(f > 0.0) || !std::isfinite(f)) return 0;
    std::size_t period = 0;
    // A period of n or more samples places only the first impulse: cap it there.
    if (!round_samples(fs / f, std::max<std::size_t>(n, 1), period)) return 0;
    return std::max<std::size_t>(period, 1);
}

void add_impact_train(double* out, std::size_t n, std::size_t s0, std::size_t period,
                      const std::vector<double>& pulse, double gain) {
    add_impact_train(RecordView(out, n), n, s0, period, pulse, gain);
}

void add_impact_train(RecordView out, std::size_t n, std::size_t s0, std::size_t period,
                      const std::vector<double>& pulse, double gain) {
    const std::size_t k_len = pulse.size();
    if (period == 0 || k_len == 0 || out.size() == 0) return;
    const std::size_t shift = (k_len - 1) / 2;
    const std::size_t lo = out.first(), hi = lo + out.size();  // the part, in record samples
    // Impulse q puts pulse[k] at sample q + k - shift; k runs where that sample is in the
    // part. The first impulse that reaches the part is the first with q + k_len - 1 - shift
    // at or above lo.
    std::size_t q = s0;
    const std::size_t reach = k_len - 1 - shift;
    if (q + reach < lo) q += (lo - reach - q + period - 1) / period * period;
    for (; q < n && q < hi + shift; q += period) {
        const std::size_t from = std::max(lo + shift, q) - q;    // q + k - shift >= lo
        const std::size_t to = std::min(k_len, hi + shift - q);  // q + k - shift < hi
        add_scaled(out.data() + (q + from - shift - lo), pulse.data() + from, to - from, gain);
    }
}

}  // namespace vibsim
