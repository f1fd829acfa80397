/*
 * Derives the sample count from rate and duration, then spreads that many times evenly from zero.
 */
#include "time_grid.h"

#include <cmath>

namespace vibsim {

std::size_t sample_count(int fs, double t_max) {
    const double product = static_cast<double>(fs) * t_max;
    if (!(product >= 1.0)) return 0;  // also refuses NaN
    return static_cast<std::size_t>(std::trunc(product));
}

double grid_step(std::size_t n, double t_max) {
    // The guard avoids dividing by zero at n = 1 and unsigned wrap-around at n = 0.
    return n > 1 ? t_max / static_cast<double>(n - 1) : 0.0;
}

std::vector<double> make_time_grid(int fs, double t_max) {
    const std::size_t n = sample_count(fs, t_max);
    std::vector<double> t(n);
    const double step = grid_step(n, t_max);
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) * step;
    // Rounding in (n - 1) * step can miss t_max; a lone sample stays at 0.
    if (n > 1) t[n - 1] = t_max;
    return t;
}

}  // namespace vibsim
