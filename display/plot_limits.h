#pragma once
#include <QString>
#include <optional>
#include <utility>

namespace vibsim {

// A typed axis limit: "," replaced by "." and read as a double. An empty field, or a text
// that is no number yet (a lone minus sign), gives no limit. "2," reads as 2.
std::optional<double> parse_limit(const QString& text);

using AxisRange = std::pair<double, double>;  // (first, second) as typed: may be reversed

// The typed limits of one axis and what an open upper end stands for.
struct LimitFields {
    QString min;
    QString max;
};

// Frequency, spectrum amplitude and time axes: min alone runs to `upper` (fs / t_max / 2,
// the largest magnitude + 0.1, or t_max), max alone starts at 0, both give min to max, none
// leaves the axis automatic.
std::optional<AxisRange> one_sided_limits(const LimitFields& f, double upper);

// Time-plot amplitude: only a pair of typed bounds applies; one bound alone, or a lone minus
// sign in either field, leaves the axis automatic.
std::optional<AxisRange> paired_limits(const LimitFields& f);

}  // namespace vibsim
