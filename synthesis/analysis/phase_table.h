#pragma once
// An analyser's phase table: the amplitude and phase of a channel's orders against a
// once-per-revolution tacho (a keyphasor), as a vibration analyst reads 1x and 2x at every
// bearing to tell apart the faults that share those lines.
#include <cstddef>
#include <vector>

namespace vibsim {

// An order's line: its peak amplitude, and its phase lag in degrees [0, 360): the angle the
// shaft turns from the tacho's pulse to the line's positive peak (for order k, in degrees of
// the line's own cycle), y = amplitude cos(k theta - lag) with theta the angle since a pulse.
struct OrderPhasor {
    double amplitude = 0;
    double lag_deg = 0;
};

// The times of a sampled tacho's rising edges through half its range (linearly interpolated
// between the samples around each; the samples `step` s apart from t = 0), s; a first sample
// already high is an edge at 0.
std::vector<double> tacho_edges(const double* y, std::size_t n, double step);

// Order `order` of y (n samples, `step` s apart from t = 0) over the whole revolutions between the
// first and the last pulse: the shaft's angle interpolated between pulses (so that a changing speed
// is followed), the line's phasor averaged over them. Zero with fewer than two pulses.
OrderPhasor order_phasor(const double* y, std::size_t n, double step,
                         const std::vector<double>& tacho, double order);

// The shaft's angle (rad, 0 at the first pulse) at the samples of the whole revolutions between
// the first and the last pulse, interpolated between pulses; `first` the first such sample.
std::vector<double> revolution_angles(std::size_t n, double step, const std::vector<double>& tacho,
                                      std::size_t& first);

// An order's line as a synchronous filter passes it, p.amplitude cos(order theta - lag), at
// the angles of revolution_angles.
std::vector<double> order_line(const std::vector<double>& theta, double order,
                               const OrderPhasor& p);

// The shortest signed difference b - a of two lags, degrees in (-180, 180].
double lag_difference(double a, double b);

}  // namespace vibsim
