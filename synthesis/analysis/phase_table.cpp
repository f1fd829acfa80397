/*
 * Turns tacho pulses into a shaft angle and measures an order's amplitude and lag against it. Edge
 * times from tacho_edges can serve as the pulses for revolution_angles, whose angles order_phasor
 * projects y onto and order_line uses to rebuild the line. Nothing is kept between calls; angle i
 * belongs to sample `first` + i.
 */
#include "phase_table.h"

#include <cmath>
#include <complex>

#include "constants.h"

namespace vibsim {

std::vector<double> tacho_edges(const double* y, std::size_t n, double step) {
    std::vector<double> edges;
    if (n == 0) return edges;
    double lo = y[0], hi = y[0];
    for (std::size_t i = 1; i < n; ++i) lo = std::fmin(lo, y[i]), hi = std::fmax(hi, y[i]);
    if (!(hi > lo)) return edges;
    const double mid = 0.5 * (lo + hi);
    if (y[0] >= mid) edges.push_back(0.0);
    for (std::size_t i = 1; i < n; ++i)
        if (y[i - 1] < mid && y[i] >= mid) {
            // The divisor is above zero, since y[i - 1] < mid <= y[i].
            const double frac = (mid - y[i - 1]) / (y[i] - y[i - 1]);
            edges.push_back((static_cast<double>(i - 1) + frac) * step);
        }
    return edges;
}

std::vector<double> revolution_angles(std::size_t n, double step, const std::vector<double>& tacho,
                                      std::size_t& first) {
    std::vector<double> theta;
    first = 0;
    if (tacho.size() < 2 || !(step > 0)) return theta;
    // Rounding up keeps t - tacho[0] from going negative.
    first = static_cast<std::size_t>(std::ceil(tacho.front() / step));
    std::size_t j = 0;
    for (std::size_t i = first; i < n; ++i) {
        const double t = static_cast<double>(i) * step;
        while (j + 1 < tacho.size() && t >= tacho[j + 1]) ++j;
        // A sample on the last pulse is left out: pulses at 0.1, 0.2 and 0.3 s put t = 0.25 at 1.5
        // turns and end the angles before 0.3.
        if (j + 1 >= tacho.size()) break;
        theta.push_back(kTwoPi *
                        (static_cast<double>(j) + (t - tacho[j]) / (tacho[j + 1] - tacho[j])));
    }
    return theta;
}

OrderPhasor order_phasor(const double* y, std::size_t n, double step,
                         const std::vector<double>& tacho, double order) {
    std::size_t first = 0;
    const std::vector<double> theta = revolution_angles(n, step, tacho, first);
    if (theta.empty()) return {};
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < theta.size(); ++i)
        sum += y[first + i] * std::polar(1.0, -order * theta[i]);
    // y = A cos(k theta - lag) averages with e^(-i k theta) to A e^(-i lag) / 2.
    const std::complex<double> c = 2.0 * sum / static_cast<double>(theta.size());
    double lag = -std::arg(c) * 180.0 / kPi;
    if (lag < 0) lag += 360.0;
    // A tiny negative lag plus 360 can round to exactly 360, which must read as 0.
    if (lag >= 360.0) lag -= 360.0;
    return {std::abs(c), lag};
}

std::vector<double> order_line(const std::vector<double>& theta, double order,
                               const OrderPhasor& p) {
    std::vector<double> out(theta.size());
    const double lag = p.lag_deg * kPi / 180.0;
    for (std::size_t i = 0; i < theta.size(); ++i)
        out[i] = p.amplitude * std::cos(order * theta[i] - lag);
    return out;
}

// fmod leaves d within (-360, 360), so one turn either way is enough: a = 350, b = 10 gives -340,
// then 20.
double lag_difference(double a, double b) {
    double d = std::fmod(b - a, 360.0);
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    return d;
}

}  // namespace vibsim
