#include "order_tracking.h"

#include <algorithm>
#include <cmath>

namespace vibsim {
namespace {

// The slope dt/du of the tacho's time at pulse i: from its neighbours, one-sided at the ends.
double slope_at(const std::vector<double>& t, std::size_t i) {
    const std::size_t last = t.size() - 1;
    if (i == 0) return t[1] - t[0];
    if (i == last) return t[last] - t[last - 1];
    return (t[i + 1] - t[i - 1]) / 2;
}

// The record's value at fractional sample x: the cubic through the four samples around it
// (a line between the two nearest at the record's ends).
inline double value_at(const double* y, std::size_t n, double x) {
    if (x <= 0) return y[0];
    if (x >= static_cast<double>(n - 1)) return y[n - 1];
    const auto i = static_cast<std::size_t>(x);
    const double s = x - static_cast<double>(i);
    if (i == 0 || i + 2 >= n) return y[i] + s * (y[i + 1] - y[i]);
    const double a = y[i - 1], b = y[i], c = y[i + 1], d = y[i + 2];
    // Lagrange through -1, 0, 1, 2: exact for a cubic.
    return b + s * (-a / 3 - b / 2 + c - d / 6 +
                    s * ((a + c) / 2 - b + s * ((d - a) / 6 + (b - c) / 2)));
}

// The largest count up to `turns` whose only prime factors are 2, 3, 5 and 7: FFTW transforms
// such a length at full speed, where a large prime factor (389 turns) takes twice as long.
std::size_t smooth_count(std::size_t turns) {
    for (std::size_t c = turns; c > 1; --c) {
        std::size_t r = c;
        for (std::size_t p : {2, 3, 5, 7})
            while (r % p == 0) r /= p;
        if (r == 1) return c;
    }
    return turns;
}

}  // namespace

std::vector<double> angle_resample(const double* y, std::size_t n, int fs,
                                   const std::vector<double>& tacho, std::size_t per_turn,
                                   double ratio) {
    std::vector<double> out;
    angle_resample(y, n, fs, tacho, per_turn, ratio, out);
    return out;
}

void angle_resample(const double* y, std::size_t n, int fs, const std::vector<double>& tacho,
                    std::size_t per_turn, double ratio, std::vector<double>& out) {
    out.clear();
    if (tacho.size() < 2 || n < 2 || per_turn == 0 || !(ratio > 0)) return;
    const double shaft_turns = static_cast<double>(tacho.size() - 1);
    const auto turns = static_cast<std::size_t>(std::floor(shaft_turns * ratio + 1e-9));
    out.resize(turns * per_turn);
    // The time at angle u (turns from the first pulse) is a cubic Hermite curve through
    // (k, tacho[k]) with the pulses' slopes: within turn k, fs t = c0 + s (c1 + s (c2 + s c3)).
    std::size_t k = static_cast<std::size_t>(-1);
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    const double step = 1.0 / (static_cast<double>(per_turn) * ratio);
    for (std::size_t j = 0; j < out.size(); ++j) {
        const double u = static_cast<double>(j) * step;
        std::size_t turn = static_cast<std::size_t>(u);
        if (turn >= tacho.size() - 1) turn = tacho.size() - 2;
        if (turn != k) {
            k = turn;
            const double t0 = tacho[k] * fs, t1 = tacho[k + 1] * fs;
            const double m0 = slope_at(tacho, k) * fs, m1 = slope_at(tacho, k + 1) * fs;
            c0 = t0;
            c1 = m0;
            c2 = 3 * (t1 - t0) - 2 * m0 - m1;
            c3 = 2 * (t0 - t1) + m0 + m1;
        }
        const double s = u - static_cast<double>(k);
        out[j] = value_at(y, n, c0 + s * (c1 + s * (c2 + s * c3)));
    }
}

void OrderSpectrum::compute(const double* y, std::size_t n, int fs,
                            const std::vector<double>& tacho, std::size_t per_turn,
                            std::vector<double>& orders, std::vector<double>& mag) {
    std::vector<double>& a = angle_;
    angle_resample(y, n, fs, tacho, per_turn, 1.0, a);
    // Whole turns of a length FFTW transforms fast, the last few left out: the bins stand at
    // k / turns of the turns kept.
    a.resize(smooth_count(a.size() / std::max<std::size_t>(per_turn, 1)) * per_turn);
    // Bins of per_turn "samples a second" are orders: k per_turn / length = k / turns.
    spectrum_.compute(a.data(), a.size(), static_cast<int>(per_turn), orders, mag);
}

std::vector<double> synchronous_average(const double* y, std::size_t n, int fs,
                                        const std::vector<double>& tacho, double ratio,
                                        std::size_t per_turn, std::size_t* turns) {
    const std::vector<double> a = angle_resample(y, n, fs, tacho, per_turn, ratio);
    const std::size_t count = per_turn > 0 ? a.size() / per_turn : 0;
    if (turns) *turns = count;
    std::vector<double> mean(count > 0 ? per_turn : 0, 0.0);
    for (std::size_t g = 0; g < count; ++g)
        for (std::size_t s = 0; s < per_turn; ++s) mean[s] += a[g * per_turn + s];
    for (double& v : mean) v /= static_cast<double>(count);
    return mean;
}

std::vector<double> constant_speed_tacho(double f0, double t_max) {
    std::vector<double> t;
    if (!(f0 > 0)) return t;
    for (double k = 1; k / f0 <= t_max; ++k) t.push_back(k / f0);
    return t;
}

}  // namespace vibsim
